// Serves the browser build's folder: the right types (application/wasm), gzip for whoever accepts
// it, no caching (a rebuilt game is picked up at the next load), and nothing outside the folder.
//   node tools/web/serve.mjs DIR [--host 127.0.0.1] [--port 8080] [--extra URLPATH=DIR ...]
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".mjs": "text/javascript",
  ".css": "text/css", ".wasm": "application/wasm", ".data": "application/octet-stream",
  ".png": "image/png", ".svg": "image/svg+xml", ".webmanifest": "application/manifest+json",
  ".json": "application/json", ".script": "text/plain; charset=utf-8", ".expected": "text/plain; charset=utf-8",
};

export function startServer({ root, host = "127.0.0.1", port = 8080, extra = {} }) {
  const mounts = [["/", path.resolve(root)], ...Object.entries(extra).map(([u, d]) => [u, path.resolve(d)])];
  const server = http.createServer((req, res) => {
    let urlPath;
    try {
      urlPath = decodeURIComponent(new URL(req.url, "http://x").pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (urlPath.endsWith("/")) urlPath += "index.html";
    // The longest mount that holds the path; the file must stay inside that mount's folder.
    const [prefix, dir] = mounts.filter(([u]) => urlPath.startsWith(u)).sort((a, b) => b[0].length - a[0].length)[0];
    const file = path.resolve(dir, "." + urlPath.slice(prefix.length - 1));
    if (file !== dir && !file.startsWith(dir + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    fs.stat(file, (err, st) => {
      if (err || !st.isFile()) {
        res.writeHead(404, { "Content-Type": "text/plain" }).end("not found\n");
        return;
      }
      const type = types[path.extname(file)] || "application/octet-stream";
      const headers = { "Content-Type": type, "Cache-Control": "no-cache" };
      const gzip = /\bgzip\b/.test(req.headers["accept-encoding"] || "") && !type.startsWith("image/png");
      if (gzip) headers["Content-Encoding"] = "gzip";
      else headers["Content-Length"] = st.size;
      res.writeHead(200, headers);
      if (req.method === "HEAD") return res.end();
      const body = fs.createReadStream(file);
      (gzip ? body.pipe(zlib.createGzip({ level: 6 })) : body).pipe(res);
    });
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, host, () => resolve(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const argv = process.argv.slice(2);
  const opts = { root: argv[0], extra: {} };
  for (let i = 1; i < argv.length; i += 2) {
    if (argv[i] === "--host") opts.host = argv[i + 1];
    else if (argv[i] === "--port") opts.port = Number(argv[i + 1]);
    else if (argv[i] === "--extra") {
      const [u, d] = argv[i + 1].split("=");
      opts.extra[u.endsWith("/") ? u : u + "/"] = d;
    } else {
      console.error(`unknown option ${argv[i]}`);
      process.exit(2);
    }
  }
  if (!opts.root) {
    console.error("usage: node tools/web/serve.mjs DIR [--host H] [--port P] [--extra /url/=DIR]");
    process.exit(2);
  }
  const server = await startServer(opts);
  const { address, port } = server.address();
  console.log(`Tidyholm is served on http://${address}:${port}/`);
}
