// Requests to the editor's server. The token travels in the page's cookie.
export async function api(method, path, body) {
  const response = await fetch(path, {
    method,
    headers: body ? { "Content-Type": "application/json" } : {},
    body: body ? JSON.stringify(body) : undefined,
    credentials: "same-origin",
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
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify({ width: 512, height: 512, ...ask }),
    credentials: "same-origin",
  });
  if (response.status === 409) return null;
  if (!response.ok) {
    const answer = await response.json().catch(() => ({}));
    throw new Error(answer.error || "drawing failed (" + response.status + ")");
  }
  const ms = Math.round(Number(response.headers.get("X-Qx-Draw-Ms")) || 0);
  return { url: URL.createObjectURL(await response.blob()), ms };
}
