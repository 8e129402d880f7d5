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
  if (!response.ok) throw new Error(answer.error || response.status + " " + response.statusText);
  return answer;
}

// The preview of one edit at one step: {url, ms}, or null when a newer edit
// of the session superseded it.
export async function drawPreview(ask) {
  const response = await fetch("/api/draw", {
    method: "POST",
    headers: headers({ "Content-Type": "application/json" }),
    body: JSON.stringify({ width: 512, height: 512, ...ask }),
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

// One map of an edit ("albedo", "normal", "height", "alpha", "lit") as an
// object URL; null when a newer edit of the session superseded it.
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
  return URL.createObjectURL(await response.blob());
}
