// Takes the README's pictures of the viewer's tools for big schemas: the
// neighbourhood of the orders table (one key hop) and the key path from
// order items to customers, on the example shop map; and a synthetic schema
// of 5,000 tables with hubs, seen whole and close up beside its busiest hub.
//
//   node tests/browser/screenshot-tools.mjs [--build build/release] [-o docs]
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
const output = resolve(option('-o', join(here, '../../docs')));
const examples = join(build, 'examples');

const work = mkdtempSync(join(tmpdir(), 'nolva-shot-'));
const file = join(work, 'shop.html');
execFileSync(join(build, 'tools/nolva'), ['map', join(examples, 'shop.db'),
  '--attach', join(examples, 'billing.db'), '--attach', join(examples, 'inventory.db'),
  '--attach', join(examples, 'analytics.db'), '--infer-fks', '-q', '--html', '-o', file]);
const big = join(work, 'big.html');
execFileSync(join(build, 'tests/browser/nolva_test_map'), ['--tables', '5000', '--hubs', '-o', big]);

const { context, close } = await launch();
try {
  const shots = [
    ['viewer-focus.png', '#table=main/orders&focus=1', file],
    ['viewer-path.png', '#table=main/order_items&path=main/order_items,billing/payments', file],
    ['viewer-overview.png', '', big],
    ['viewer-hub.png', '#table=sales/users', big],
  ];
  for (const [name, hash, map] of shots) {
    const { page, faults } = await openPage(context, map, hash);
    await page.waitForTimeout(1500);
    if (faults.length) throw new Error(faults.join('\n'));
    await page.screenshot({ path: join(output, name) });
    console.log('wrote ' + join(output, name));
    await page.close();
  }
} finally {
  await close();
  rmSync(work, { recursive: true, force: true });
}
