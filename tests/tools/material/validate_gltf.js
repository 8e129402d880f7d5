// Validates glTF assets with the Khronos glTF validator (the npm package
// gltf-validator, found through NODE_PATH): prints each asset's issues and
// exits 1 when any has an error or a warning, 0 when none has.
// Usage: node validate_gltf.js FILE.gltf|FILE.glb ...
"use strict";
const fs = require("fs");
const path = require("path");
const validator = require("gltf-validator");

async function validate(file) {
  const bytes = new Uint8Array(fs.readFileSync(file));
  const report = await validator.validateBytes(bytes, {
    uri: path.basename(file),
    externalResourceFunction: (uri) =>
      new Promise((resolve, reject) => {
        const beside = path.resolve(path.dirname(file), decodeURIComponent(uri));
        fs.readFile(beside, (error, data) => (error ? reject(error.toString()) : resolve(new Uint8Array(data))));
      }),
  });
  const issues = report.issues;
  for (const m of issues.messages)
    console.log(`${file}: ${["error", "warning", "info", "hint"][m.severity]} ${m.code} ${m.pointer || ""}: ${m.message}`);
  console.log(`${file}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ${issues.numInfos} infos, ${issues.numHints} hints`);
  return issues.numErrors + issues.numWarnings;
}

(async () => {
  let bad = 0;
  for (const file of process.argv.slice(2)) bad += await validate(file);
  process.exit(bad ? 1 : 0);
})().catch((error) => {
  console.error(String(error));
  process.exit(2);
});
