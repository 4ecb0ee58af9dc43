// The built page as web/serve.mjs serves it (scripts/web.sh --serve): each
// file with its type; to a browser that accepts brotli or gzip the
// compressed copy the build made, which unpacks to the file itself; the
// file as is to one that accepts neither; nothing outside the folder.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { readFile } from "node:fs/promises";
import { request } from "node:http";
import { join } from "node:path";
import { brotliDecompressSync, gunzipSync } from "node:zlib";
import { repository, webDir } from "./support.mjs";

let server, address;
before(async () => {
  server = spawn(process.execPath, [join(repository, "web/serve.mjs"), webDir, "0"], { stdio: ["ignore", "pipe", "inherit"] });
  address = await new Promise((resolve, reject) => {
    let said = "";
    server.stdout.on("data", (chunk) => {
      said += chunk;
      const match = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(said);
      if (match) resolve(match[0]);
    });
    server.on("exit", (code) => reject(new Error(`the server ended with status ${code}`)));
  });
});
after(() => server?.kill());

// GET `path` with an Accept-Encoding header: { status, headers, body }.
function get(path, encoding) {
  return new Promise((resolve, reject) => {
    const headers = encoding ? { "Accept-Encoding": encoding } : {};
    request(new URL(path, address), { headers }, (response) => {
      const parts = [];
      response.on("data", (part) => parts.push(part));
      response.on("end", () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(parts) }));
    }).on("error", reject).end();
  });
}

test("every file the page downloads comes with its type, compressed where it compresses", async () => {
  const listed = JSON.parse(await readFile(join(webDir, "files.json"), "utf8")).map((f) => f.path);
  const page = ["", "index.html", "vorne.js", "settings.js", "layout.js", "clock.js", "controls.js", "vorne.css",
    "favicon.svg", "vorne.png", "files.json"];
  const types = {
    html: "text/html; charset=utf-8", js: "text/javascript; charset=utf-8", css: "text/css; charset=utf-8",
    svg: "image/svg+xml", png: "image/png", json: "application/json", wasm: "application/wasm", ogg: "audio/ogg",
    tga: "image/x-tga", "3ds": "application/x-3ds",
  };
  // Pictures and sound that are compressed already are sent as they are.
  const packed = ["png", "ogg"];
  for (const path of [...page, ...listed]) {
    const file = await readFile(join(webDir, path || "index.html"));
    const extension = (path || "index.html").split(".").at(-1);
    for (const [accepted, encoding, unpack] of [["gzip, deflate, br", "br", brotliDecompressSync],
      ["gzip, deflate", "gzip", gunzipSync], [null, undefined, (b) => b]]) {
      const response = await get("/" + path, accepted);
      const what = `${path || "/"} (${accepted})`;
      assert.equal(response.status, 200, what);
      assert.equal(response.headers["content-type"], types[extension], what);
      const sent = packed.includes(extension) ? undefined : encoding;
      assert.equal(response.headers["content-encoding"], sent, what);
      assert.equal(Number(response.headers["content-length"]), response.body.length, what);
      assert.ok((sent ? unpack(response.body) : response.body).equals(file), `${what}: the file's bytes`);
      if (sent) assert.ok(response.body.length < file.length, `${what}: smaller`);
    }
  }
});

test("nothing else is served", async () => {
  for (const path of ["/no-such-file.js", "/../package.json", "/%2e%2e/README.md", "/data/"])
    assert.equal((await get(path, "gzip")).status, 404, path);
});
