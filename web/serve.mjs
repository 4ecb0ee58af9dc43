// Serves the built page (out/web) over HTTP: each file with its type, and,
// where the build left a compressed copy beside it (NAME.br, NAME.gz) and
// the browser accepts that encoding, the copy. scripts/web.sh --serve runs
// it; the browser tests serve through it too.
//   node web/serve.mjs DIR [PORT]      serves DIR on 127.0.0.1:PORT (8032; 0: any free port)
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8", ".json": "application/json", ".wasm": "application/wasm",
  ".ogg": "audio/ogg", ".png": "image/png", ".svg": "image/svg+xml", ".tga": "image/x-tga",
  ".3ds": "application/x-3ds", ".txt": "text/plain; charset=utf-8",
};

// The encodings tried, best first, with the suffix of their copies.
const encodings = [["br", ".br"], ["gzip", ".gz"]];

async function isFile(path) {
  try {
    return (await stat(path)).isFile();
  } catch {
    return false;
  }
}

// The copy of `file` to send to a browser that accepts `accepted` (the
// Accept-Encoding header): [path, encoding], encoding null for the file as is.
async function chooseCopy(file, accepted) {
  const offered = (accepted || "").split(",").map((e) => e.trim().split(";")[0]);
  for (const [encoding, suffix] of encodings)
    if (offered.includes(encoding) && await isFile(file + suffix)) return [file + suffix, encoding];
  return [file, null];
}

// An HTTP server for the files under `root`. For tests: `hide` names files
// (paths relative to root) to answer 404 for, as if the build had left them
// out; `replace` maps such paths to the bytes sent in their place; `gate`,
// given a path, returns a promise that the answer waits for.
export function pageServer(root, { hide = [], replace = {}, gate = null } = {}) {
  root = resolve(root);
  return createServer(async (request, response) => {
    try {
      const path = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
      const file = normalize(join(root, path.endsWith("/") ? path + "index.html" : path));
      const relative = file.slice(root.length + 1);
      if (!file.startsWith(root + "/") || hide.includes(relative)) throw new Error("not served");
      if (gate) await gate(relative);
      const headers = { "Content-Type": types[extname(file)] || "application/octet-stream", "Vary": "Accept-Encoding",
        "Cache-Control": "no-cache" };
      let body = replace[relative];
      if (!body) {
        if (!(await isFile(file))) throw new Error("no such file");
        const [copy, encoding] = await chooseCopy(file, request.headers["accept-encoding"]);
        if (encoding) headers["Content-Encoding"] = encoding;
        body = await readFile(copy);
      }
      headers["Content-Length"] = body.length;
      response.writeHead(200, headers);
      response.end(request.method === "HEAD" ? undefined : body);
    } catch {
      response.writeHead(404, { "Content-Type": "text/plain" });
      response.end("not found\n");
    }
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const [root, port = "8032"] = process.argv.slice(2);
  if (!root) {
    console.error("usage: node web/serve.mjs DIR [PORT]");
    process.exit(2);
  }
  const server = pageServer(root);
  server.on("error", (e) => {
    console.error(`serve.mjs: ${e.message}`);
    process.exit(1);
  });
  server.listen(Number(port), "127.0.0.1", () =>
    console.log(`Serving ${root} on http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`));
}
