// Headless Chromium for the viewer tests and measurements: Debian's browser
// driven through playwright-core, with nothing reaching the network.
import { chromium } from 'playwright-core';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const CHROMIUM = process.env.NOLVA_CHROMIUM || '/usr/bin/chromium';

export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), 'nolva-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    viewport: { width: 1280, height: 800 },
    args: [
      '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-default-apps', '--disable-extensions', '--no-default-browser-check',
    ],
  });
  const close = async () => {
    await context.close();
    rmSync(profile, { recursive: true, force: true });
  };
  return { context, close };
}

// Opens a page file and collects everything that would count as a fault:
// console errors, uncaught exceptions, dialogs and any request that leaves
// the page's own file.
export async function openPage(context, file, hash = '') {
  const page = await context.newPage();
  const faults = [];
  page.on('console', (msg) => { if (msg.type() === 'error' || msg.type() === 'warning') faults.push(`console ${msg.type()}: ${msg.text()}`); });
  page.on('pageerror', (err) => faults.push(`page error: ${err.message}`));
  page.on('dialog', (dialog) => { faults.push(`dialog: ${dialog.message()}`); dialog.dismiss(); });
  page.on('request', (req) => {
    const url = req.url();
    if (!url.startsWith('file://') && !url.startsWith('data:')) faults.push(`request: ${url}`);
  });
  await page.goto('file://' + file + hash);
  await page.waitForFunction(() => document.documentElement.getAttribute('data-viewer') === 'ready', null, { timeout: 60000 });
  return { page, faults };
}
