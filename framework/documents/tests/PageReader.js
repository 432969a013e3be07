// Opens one page in the chromium a test started and prints, as one JSON array, the value of each
// expression evaluated in the page once it has loaded; with "screenshot" it also saves the
// page's pixels as a PNG file; with "problems" the last value is the list of what went wrong
// while the page loaded: console errors, uncaught script errors, failed requests and replies
// with an error status.
// Arguments: the browser's DevTools address, then a JSON object
// {"url", "scripts" (false: the page's scripts are off), "width", "height" (the window, 0 for
// the default), "screenshot" (a path or ""), "cookies": [{"name", "value", "url"}],
// "expressions": [...], "problems" (optional, true or false), "leadsTo" (optional: the
// expressions are evaluated in the page the first one leads to, whose address holds this text,
// once it has loaded)}.
'use strict';
const { chromium } = require('playwright-core');

async function main() {
  const [endpoint, requestText] = process.argv.slice(2);
  const request = JSON.parse(requestText);
  const browser = await chromium.connectOverCDP(endpoint);
  const context = await browser.newContext({
    javaScriptEnabled: request.scripts,
    viewport: request.width > 0 ? { width: request.width, height: request.height } : null,
  });
  if (request.cookies.length) await context.addCookies(request.cookies);
  const page = await context.newPage();
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push('console error: ' + message.text());
  });
  page.on('pageerror', (error) => problems.push('script error: ' + error.message));
  page.on('requestfailed', (failed) => problems.push('request failed: ' + failed.url()));
  page.on('response', (response) => {
    if (response.status() >= 400) problems.push('HTTP ' + response.status() + ': ' + response.url());
  });
  await page.goto(request.url, { waitUntil: 'load' });
  if (request.leadsTo) await page.waitForURL((url) => url.href.includes(request.leadsTo), { waitUntil: 'load' });
  const values = [];
  for (const expression of request.expressions) {
    const value = await page.evaluate(expression);
    values.push(value === undefined ? null : value);
  }
  if (request.problems) values.push(problems);
  if (request.screenshot) await page.screenshot({ path: request.screenshot });
  process.stdout.write(JSON.stringify(values));
  await browser.close();
}

main().catch((error) => {
  process.stderr.write(String(error && error.stack ? error.stack : error) + '\n');
  process.exit(1);
});
