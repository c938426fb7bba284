// Checks an exported site in headless Chromium, driven through the DevTools
// protocol on a pipe (no network, no port):
//   node site_check.mjs SITE WIDTH SHOTS AXE WORD
// At a window WIDTH pixels wide it visits every page and link from
// index.html; every link must lead to a page and anchor that exist, the
// "next" links must visit every topic once in order and the "previous"
// links lead back, the index of topics must list every topic, no page may
// be wider than the window nor a text block scroll or leave gaps between
// box-drawing rows, the header must not print, and the pages must break no
// rule of their own security policy. In the document look, prose must be
// set at 16 px or more, nothing but a <pre> may reach past the window or
// scroll sideways, the contents must link every topic, and stand beside
// the text on a wide screen and be a closed menu on a narrow one, and the
// pages must turn dark when the reader's system asks for it. "/"
// must go to the search box, WORD
// typed into it must list a topic, and without scripts the box must not
// show. axe-core (the file AXE) must find nothing serious or critical on
// any page. Screenshots go to SHOTS.
// Prints each fault and exits 1 when there is one.
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL, fileURLToPath } from "node:url";

const [siteArg, widthArg, shots, axePath, word] = process.argv.slice(2);
const site = resolve(siteArg);
const width = Number(widthArg);
const faults = [];
const fault = (text) => faults.push(`${width}px: ${text}`);

// The browser, and one page in it.
const profile = mkdtempSync(join(tmpdir(), "zediru_site_check_"));
const flags = ["--headless", "--disable-gpu", "--no-first-run", "--remote-debugging-pipe",
  "--disable-background-networking", "--disable-component-update", "--disable-sync",
  `--user-data-dir=${profile}`, "--hide-scrollbars", "about:blank"];
if (process.getuid() === 0) flags.unshift("--no-sandbox");  // its sandbox cannot start as root
const browser = spawn("chromium", flags, { stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"] });
const toBrowser = browser.stdio[3], fromBrowser = browser.stdio[4];
const waiting = new Map();
const listeners = [];
let nextId = 1, received = "";
fromBrowser.on("data", (chunk) => {
  received += chunk.toString("utf8");
  for (let end; (end = received.indexOf("\0")) >= 0;) {
    const message = JSON.parse(received.slice(0, end));
    received = received.slice(end + 1);
    if (message.id !== undefined && waiting.has(message.id)) {
      const { done, fail } = waiting.get(message.id);
      waiting.delete(message.id);
      if (message.error) fail(new Error(JSON.stringify(message.error)));
      else done(message.result);
    } else if (message.method) {
      for (const listener of listeners) listener(message);
    }
  }
});
let session;
function send(method, params = {}) {
  const id = nextId++;
  const message = { id, method, params };
  if (session && !method.startsWith("Target.")) message.sessionId = session;
  toBrowser.write(JSON.stringify(message) + "\0");
  return new Promise((done, fail) => waiting.set(id, { done, fail }));
}
function event(method, timeout = 20000) {
  return new Promise((done, fail) => {
    const timer = setTimeout(() => fail(new Error(`no ${method} in ${timeout} ms`)), timeout);
    const listener = (message) => {
      if (message.method !== method) return;
      listeners.splice(listeners.indexOf(listener), 1);
      clearTimeout(timer);
      done(message.params);
    };
    listeners.push(listener);
  });
}
async function evaluate(expression) {
  const { result, exceptionDetails } = await send("Runtime.evaluate",
    { expression, awaitPromise: true, returnByValue: true });
  if (exceptionDetails) throw new Error(`${expression}: ${JSON.stringify(exceptionDetails)}`);
  return result.value;
}
// The policy's refusals, but for those of the checker's own script.
const violations = [];
let checking = false;
listeners.push((message) => {
  if (message.method !== "Log.entryAdded" || checking) return;
  const { text, url } = message.params.entry;
  if (/Content Security Policy|Refused to/.test(text)) violations.push(`${url}: ${text}`);
});
async function visit(url) {
  const loaded = event("Page.loadEventFired");
  await send("Page.navigate", { url });
  await loaded;
}

const pageUrl = (file) => pathToFileURL(join(site, file)).href;
async function main() {
  const { targetId } = await send("Target.createTarget", { url: "about:blank" });
  ({ sessionId: session } = await send("Target.attachToTarget", { targetId, flatten: true }));
  await send("Page.enable");
  await send("Runtime.enable");
  await send("Log.enable");
  await send("Emulation.setDeviceMetricsOverride",
    { width, height: 800, deviceScaleFactor: 1, mobile: width < 600 });

  // Every page and link, from the first page on.
  const first = pageUrl("index.html");
  const pages = [first], seen = new Set(pages);
  const anchors = new Map();  // page -> its ids
  const contentsOf = new Map();  // page -> the hrefs of its contents
  const links = [];           // [from, to]
  for (let at = 0; at < pages.length; ++at) {
    await visit(pages[at]);
    const found = await evaluate(`({
      ids: [...document.querySelectorAll("[id]")].map((e) => e.id),
      hrefs: [...document.querySelectorAll("a[href]")].map((a) => a.href),
      wide: document.documentElement.scrollWidth,
      window: window.innerWidth,
      small: [...document.querySelectorAll("main p, main li, main h1, main h2, main h3")]
        .filter((e) => parseFloat(getComputedStyle(e).fontSize) < 16).length,
      past: [...document.body.querySelectorAll("*")].filter((e) => !e.closest("pre") &&
        e.getClientRects().length > 0 && (e.getBoundingClientRect().right > innerWidth + 1 ||
        (e.scrollWidth > e.clientWidth + 1 &&
         ["auto", "scroll"].includes(getComputedStyle(e).overflowX) &&
         !e.closest(".contents")))).map((e) => e.tagName + "." + e.className).slice(0, 5),
      contents: [...document.querySelectorAll("#_contents a")].map((a) => a.getAttribute("href")),
      menu: (() => {
        const details = document.querySelector("#_contents details");
        const main = document.querySelector("main");
        if (!details || !main) return null;
        return { open: details.open,
          beside: details.getBoundingClientRect().right <= main.getBoundingClientRect().left + 1 };
      })(),
      scrolled: [...document.querySelectorAll("pre.topic")]
        .filter((pre) => pre.scrollWidth > pre.clientWidth + 1).length,
      gaps: [...document.querySelectorAll("pre.topic")].filter((pre) => {
        // A vertical box line must reach from one row to the next.
        const style = getComputedStyle(pre);
        const context = document.createElement("canvas").getContext("2d");
        context.font = style.font;
        const bar = context.measureText("\u2502");
        return bar.actualBoundingBoxAscent + bar.actualBoundingBoxDescent <
          parseFloat(style.lineHeight);
      }).length })`);
    anchors.set(pages[at], new Set(found.ids));
    contentsOf.set(pages[at], found.contents);
    if (found.small > 0) fault(`${pages[at]}: ${found.small} blocks of text under 16 px`);
    if (found.past.length > 0) {
      fault(`${pages[at]}: ${found.past.join(" ")} reach past the window or scroll sideways`);
    }
    if (found.menu !== null) {
      if (width >= 1024 && !(found.menu.open && found.menu.beside)) {
        fault(`${pages[at]}: the contents are no side bar at ${width} px`);
      }
      if (width < 1024 && (found.menu.open || found.menu.beside)) {
        fault(`${pages[at]}: the contents are no closed menu at ${width} px`);
      }
    }
    if (found.scrolled > 0) fault(`${pages[at]}: a text block scrolls instead of fitting`);
    if (found.gaps > 0) fault(`${pages[at]}: box-drawing rows leave gaps between them`);
    // A phone's window may widen to what it shows: the width set is the measure.
    if (found.wide > Math.min(found.window, width)) {
      fault(`${pages[at]} is ${found.wide} px wide in a window of ${width}`);
    }
    for (const href of found.hrefs) {
      const target = href.split("#")[0];
      links.push([pages[at], href]);
      if (!target.startsWith("file:") || !existsSync(fileURLToPath(target))) {
        fault(`${pages[at]} links to ${href}, which is no file of the site`);
      } else if (!seen.has(target)) {
        seen.add(target);
        pages.push(target);
      }
    }
  }
  for (const [from, href] of links) {
    const [target, anchor] = href.split("#");
    if (anchor !== undefined && anchors.has(target) && !anchors.get(target).has(anchor)) {
      fault(`${from} links to ${href}, an anchor its page does not have`);
    }
  }

  // The topics in document order, as the search index lists them; the
  // "next" chain must visit them all once, in that order.
  await visit(first);
  const topics = await evaluate("window.zediruSearch.map((t) => t.href)");
  const single = topics[0].startsWith("#");
  const neighbour = (rel, at) => single
    ? `(document.getElementById(${JSON.stringify(at.slice(1))})` +
      `.querySelector("a[rel=${rel}]") || {}).href || ""`
    : `(document.querySelector("a[rel=${rel}]") || {}).href || ""`;
  const walk = async (rel, start) => {
    const chain = [start];
    for (let at = start; chain.length <= topics.length;) {
      if (!single) await visit(new URL(at, first).href);
      const next = await evaluate(neighbour(rel, at));
      if (next === "") break;
      at = single ? "#" + next.split("#")[1] : next.split("/").pop();
      chain.push(at);
    }
    return chain;
  };
  const forward = await walk("next", topics[0]);
  if (JSON.stringify(forward) !== JSON.stringify(topics)) {
    fault(`the next links visit ${forward.join(" ")}, not ${topics.join(" ")}`);
  }
  const back = await walk("prev", topics[topics.length - 1]);
  if (JSON.stringify(back.reverse()) !== JSON.stringify(topics)) {
    fault(`the previous links visit ${back.join(" ")}`);
  }
  // Each page's contents, where it has them, reach every topic.
  for (const [page, hrefs] of contentsOf) {
    if (hrefs.length === 0) continue;
    const missing = topics.filter((topic) => !hrefs.includes(topic));
    if (missing.length > 0) fault(`the contents of ${page} lack ${missing.slice(0, 5).join(" ")}`);
  }
  if (await evaluate(`document.getElementById("_contents") !== null`) &&
      contentsOf.get(first).length === 0) {
    fault("the first page's contents are empty");
  }
  await visit(pageUrl(single ? "index.html" : "topics.html"));
  const listed = await evaluate(`[...new Set([...document.querySelectorAll(
      "#_topics ~ ul a, #_topics ~ * a")].map((a) => a.getAttribute("href")))]`);
  for (const topic of topics) {
    if (!listed.includes(topic)) fault(`the index of topics lacks ${topic}`);
  }

  // The search, typed into the box.
  await visit(first);
  // "/" goes to the box, as in the viewer.
  const slash = { key: "/", code: "Slash", windowsVirtualKeyCode: 191 };
  await send("Input.dispatchKeyEvent", { type: "keyDown", text: "/", ...slash });
  await send("Input.dispatchKeyEvent", { type: "keyUp", ...slash });
  const focused = await evaluate(`document.activeElement.id + ":" + document.activeElement.value`);
  if (focused !== "_words:") fault(`"/" leaves the focus on ${focused}`);
  await send("Input.insertText", { text: word });
  // The list shows once the script has read the box, or never.
  const results = await evaluate(`new Promise((done) => {
    const deadline = Date.now() + 10000;
    const look = () => {
      const list = document.getElementById("_results");
      if (list.hidden && Date.now() < deadline) return setTimeout(look, 20);
      done({ shown: !document.getElementById("_search").hidden,
        names: [...list.querySelectorAll("a")].map((a) => a.textContent),
        lines: [...list.querySelectorAll("li")].map((item) =>
          (item.querySelector(".line") || { textContent: "" }).textContent) });
    };
    look();
  })`);
  if (!results.shown) fault("the search box is not shown");
  if (results.names.length === 0) fault(`typing ${word} finds nothing`);
  const holds = (text) => text.toLowerCase().includes(word.toLowerCase());
  results.names.forEach((name, at) => {
    const line = results.lines[at];
    // Names that hold the word come first, without a line; then lines.
    if (line === "" ? !holds(name) : !holds(line)) fault(`${word} matches ${name}: ${line}`);
    if (at > 0 && line === "" && results.lines[at - 1] !== "") {
      fault(`the name ${name} is listed after a match in text`);
    }
  });
  await send("Page.captureScreenshot").then(({ data }) =>
    writeFileSync(join(shots, `search-${width}.png`), Buffer.from(data, "base64")));

  // axe-core on every page, the search's results shown on the first.
  const axe = readFileSync(axePath, "utf8");
  checking = true;
  await send("Page.setBypassCSP", { enabled: true });
  for (const page of pages) {
    if (page !== first) await visit(page);
    await evaluate(axe);
    const found = await evaluate(`axe.run(document, { resultTypes: ["violations"] })
      .then((r) => r.violations.filter((v) => v.impact === "serious" || v.impact === "critical")
      .map((v) => v.id + ": " + v.help + " (" + v.nodes.map((n) => n.target).join(", ") + ")"))`);
    for (const text of found) fault(`${page}: ${text}`);
  }
  // Dark, where the reader's system asks for it: another background, and
  // axe again on the first page.
  const background = `getComputedStyle(document.body).backgroundColor`;
  await visit(first);
  const light = await evaluate(background);
  await send("Emulation.setEmulatedMedia",
    { features: [{ name: "prefers-color-scheme", value: "dark" }] });
  await visit(first);
  const dark = await evaluate(background);
  const documentLook = await evaluate(`document.getElementById("_contents") !== null`);
  if (documentLook && dark === light) fault(`the pages stay ${light} when dark is asked for`);
  await evaluate(axe);
  const darkFound = await evaluate(`axe.run(document, { resultTypes: ["violations"] })
    .then((r) => r.violations.filter((v) => v.impact === "serious" || v.impact === "critical")
    .map((v) => v.id + ": " + v.help))`);
  for (const text of darkFound) fault(`${first}, dark: ${text}`);
  await send("Emulation.setEmulatedMedia", { features: [] });
  await send("Page.setBypassCSP", { enabled: false });
  await visit("about:blank");
  checking = false;

  for (const [name, file] of [["first", "index.html"], ["topics", "topics.html"]]) {
    if (!existsSync(join(site, file))) continue;
    await visit(pageUrl(file));
    const { data } = await send("Page.captureScreenshot", { captureBeyondViewport: true });
    writeFileSync(join(shots, `${name}-${width}.png`), Buffer.from(data, "base64"));
  }

  // Printed, the page has no header.
  await send("Emulation.setEmulatedMedia", { media: "print" });
  const printed = await evaluate(`getComputedStyle(document.querySelector("header")).display`);
  if (printed !== "none") fault("the header is printed");
  await send("Emulation.setEmulatedMedia", { media: "" });

  // Without scripts the pages work and the box stays hidden.
  await send("Emulation.setScriptExecutionDisabled", { value: true });
  await visit(first);
  const plain = await evaluate(`({
      box: document.getElementById("_search").offsetParent !== null,
      links: document.querySelectorAll("a[href]").length })`);
  if (plain.box) fault("without scripts the search box shows");
  if (plain.links === 0) fault("without scripts the first page has no links");

  for (const text of violations) fault(text);
}

// Closes the browser, which writes to its profile until it has gone, and
// removes the profile.
const finish = (status) => {
  const killer = setTimeout(() => browser.kill("SIGKILL"), 5000);
  browser.on("exit", () => {
    clearTimeout(killer);
    rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    process.exit(status);
  });
  session = undefined;
  send("Browser.close").catch(() => browser.kill());
};
main().then(() => {
  for (const text of faults) console.log(text);
  finish(faults.length === 0 ? 0 : 1);
}, (error) => {
  console.log(`${width}px: the check stopped: ${error.stack}`);
  finish(2);
});
