// Requests to the editor's server. Every request carries the run's token in
// the X-QX-Token header, from the copy this tab keeps in its session storage
// (which belongs to the page's origin, so to this server's port alone); no
// cookie carries it.
const kTokenKey = "qx-token";

// Takes the token from the address of the first load into the tab's
// storage; answers whether the tab holds one.
export function takeToken(params) {
  const given = params.get("token");
  if (given) sessionStorage.setItem(kTokenKey, given);
  return Boolean(sessionStorage.getItem(kTokenKey));
}

export function headers(extra = {}) {
  return { "X-QX-Token": sessionStorage.getItem(kTokenKey) || "", ...extra };
}

export async function api(method, path, body) {
  const response = await fetch(path, {
    method,
    headers: headers(body ? { "Content-Type": "application/json" } : {}),
    body: body ? JSON.stringify(body) : undefined,
    credentials: "omit",
  });
  const answer = await response.json().catch(() => ({}));
  if (!response.ok) {
    const failure = new Error(answer.error || response.status + " " + response.statusText);
    failure.status = response.status;
    failure.answer = answer;
    throw failure;
  }
  return answer;
}

// The preview of one edit at one step: {url, ms}, or null when a newer edit
// of the session superseded it. ask.spare names an older edit whose drawing,
// already running, is to finish all the same. The picture comes as an
// uncompressed BMP, which costs neither side an encoding.
export async function drawPreview(ask) {
  const response = await fetch("/api/draw", {
    method: "POST",
    headers: headers({ "Content-Type": "application/json" }),
    body: JSON.stringify({ width: 512, height: 512, format: "bmp", ...ask }),
    credentials: "omit",
  });
  if (response.status === 409) return null;
  if (!response.ok) {
    const answer = await response.json().catch(() => ({}));
    throw new Error(answer.error || "drawing failed (" + response.status + ")");
  }
  const ms = Math.round(Number(response.headers.get("X-Qx-Draw-Ms")) || 0);
  return { url: URL.createObjectURL(await response.blob()), ms };
}

// One map of an edit (a name of the map table: "albedo", "normal", "height",
// ...) as an object URL; null when a newer edit of the session superseded
// it. With ask.stretch a one-channel map comes stretched (stretchedRange).
export async function drawMap(ask) {
  const response = await fetch("/api/map", {
    method: "POST",
    headers: headers({ "Content-Type": "application/json" }),
    body: JSON.stringify(ask),
    credentials: "omit",
  });
  if (response.status === 409) return null;
  if (!response.ok) {
    const answer = await response.json().catch(() => ({}));
    throw new Error(answer.error || "the " + ask.map + " map cannot be drawn (" + response.status + ")");
  }
  const url = URL.createObjectURL(await response.blob());
  const low = response.headers.get("X-Qx-Map-Low"), high = response.headers.get("X-Qx-Map-High");
  if (low !== null && high !== null) stretchedRanges.set(url, { low: Number(low), high: Number(high) });
  return url;
}

// The values a stretched map view shows as black to white ({low, high}),
// by the view's object URL; undefined for a map shown as it is.
const stretchedRanges = new Map();
export function stretchedRange(url) {
  return stretchedRanges.get(url);
}

// The thumbnail of a preset as an object URL.
export async function thumbnail(name) {
  const response = await fetch("/api/thumbnail?preset=" + encodeURIComponent(name),
                               { headers: headers(), credentials: "omit" });
  if (!response.ok) throw new Error("no thumbnail of " + name + " (" + response.status + ")");
  return URL.createObjectURL(await response.blob());
}

// Hands a file of the folder to the browser as a download (the request
// carries the token, which a plain link cannot).
export async function download(name) {
  const response = await fetch("/api/download?file=" + encodeURIComponent(name),
                               { headers: headers(), credentials: "omit" });
  if (!response.ok) {
    const answer = await response.json().catch(() => ({}));
    throw new Error(answer.error || name + " cannot be downloaded (" + response.status + ")");
  }
  const url = URL.createObjectURL(await response.blob());
  const link = Object.assign(document.createElement("a"), { href: url, download: name.split("/").pop() });
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}
