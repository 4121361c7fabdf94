// Takes the README's picture of the viewer: the example shop map with the
// orders table selected.
//
//   node tests/browser/screenshot.mjs [--build build/release] [-o docs/viewer.png]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, openPage } from './browser.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const option = (name, fallback) => {
  const at = process.argv.indexOf(name);
  return at > 0 ? process.argv[at + 1] : fallback;
};
const build = resolve(option('--build', process.env.NOLVA_BUILD_DIR ?? join(here, '../../build/release')));
const output = resolve(option('-o', join(here, '../../docs/viewer.png')));
const examples = join(build, 'examples');

const work = mkdtempSync(join(tmpdir(), 'nolva-shot-'));
const page = join(work, 'shop.html');
execFileSync(join(build, 'tools/nolva'), ['map', join(examples, 'shop.db'),
  '--attach', join(examples, 'billing.db'), '--attach', join(examples, 'inventory.db'),
  '--attach', join(examples, 'analytics.db'), '--infer-fks', '-q', '--html', '-o', page]);

const { context, close } = await launch();
try {
  const { page: tab, faults } = await openPage(context, page);
  await tab.keyboard.press('/');
  await tab.keyboard.type('orders');
  await tab.keyboard.press('Enter');
  await tab.waitForTimeout(500);
  if (faults.length) throw new Error(faults.join('\n'));
  await tab.screenshot({ path: output });
  console.log('wrote ' + output);
} finally {
  await close();
  rmSync(work, { recursive: true, force: true });
}
