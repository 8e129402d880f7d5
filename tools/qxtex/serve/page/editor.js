// The editor page: the texture is held as a full recipe; every edit changes
// the recipe, is kept for undo and is drawn by the server, first coarse
// (every 8th pixel) and then whole. Only the drawing of the latest edit is
// shown.
import { api, drawPreview, headers, takeToken } from "/editor_api.js";
import { settingControl, colorToHex } from "/editor_controls.js";

const $ = (id) => document.getElementById(id);
const session = crypto.randomUUID ? crypto.randomUUID() : String(Math.random()).slice(2);
const state = {
  recipe: null, file: "", current: 0, tab: "layer", edit: 0,
  undo: [], redo: [], unsaved: false, kinds: null, settings: new Map(), pin: -1,
};

function status(text, error = false) {
  const s = $("qx-status");
  s.textContent = text;
  s.classList.toggle("error", error);
}

async function settingsOf(scope, kind = 0) {
  const key = scope + ":" + kind;
  if (!state.settings.has(key))
    state.settings.set(key, await api("GET", "/api/settings?scope=" + scope + "&kind=" + kind));
  return state.settings.get(key);
}

function kindNumber(kind, list) {
  if (typeof kind === "number") return kind;
  const found = list.find((k) => k.name.toLowerCase() === String(kind).toLowerCase());
  return found ? found.value : 0;
}

// Every edit goes through here: kept for undo, then drawn.
function edit(change, rebuild = false) {
  state.undo.push(JSON.stringify(state.recipe));
  if (state.undo.length > 500) state.undo.shift();
  state.redo = [];
  change(state.recipe);
  state.unsaved = true;
  if (rebuild) render();
  redraw();
}

function restore(from, to) {
  if (!from.length) return;
  to.push(JSON.stringify(state.recipe));
  state.recipe = JSON.parse(from.pop());
  state.current = Math.min(state.current, state.recipe.layers.length - 1);
  state.unsaved = true;
  render();
  redraw();
}

async function redraw() {
  const edit = ++state.edit;
  const img = $("qx-preview");
  img.dataset.qxState = "drawing";
  img.dataset.qxEdit = String(edit);
  const ask = { session, file: state.file, unsaved: state.unsaved, recipe: state.recipe };
  try {
    const coarse = await drawPreview({ ...ask, edit, step: 8 });
    if (coarse && edit === state.edit) show(coarse.url);
    const full = await drawPreview({ ...ask, edit, step: 1 });
    if (full && edit === state.edit) {
      show(full.url);
      $("qx-times").textContent = "coarse " + coarse.ms + " ms, full " + full.ms + " ms";
      img.dataset.qxState = "done";
      status("");
      if (state.tab === "lights") lightPreview(edit);
    }
  } catch (e) {
    if (edit === state.edit) {
      img.dataset.qxState = "error";
      status(e.message, true);
    }
  }
}

// The lighting alone on a flat grey surface, beside the light controls.
async function lightPreview(edit) {
  const img = document.getElementById("qx-light-preview");
  if (!img) return;
  const response = await fetch("/api/light", {
    method: "POST", headers: headers({ "Content-Type": "application/json" }),
    body: JSON.stringify({ recipe: state.recipe, size: 128 }), credentials: "omit",
  });
  if (!response.ok || edit !== state.edit) return;
  const old = img.src;
  img.src = URL.createObjectURL(await response.blob());
  if (old.startsWith("blob:")) URL.revokeObjectURL(old);
}

async function autoColor(layer, mode) {
  try {
    const answer = await api("POST", "/api/autocolor", { recipe: state.recipe, layer, mode });
    edit((r) => { r.layers[layer].pins = answer.recipe.layers[layer].pins; }, true);
  } catch (e) {
    status(e.message, true);
  }
}

function show(url) {
  const img = $("qx-preview");
  const old = img.src;
  img.src = url;
  $("qx-frame").style.backgroundImage = "url(" + url + ")";
  if (old.startsWith("blob:")) setTimeout(() => URL.revokeObjectURL(old), 1000);
}

function layerList() {
  const list = $("qx-layer-list");
  list.replaceChildren();
  state.recipe.layers.forEach((layer, i) => {
    const item = document.createElement("li");
    item.draggable = true;
    item.setAttribute("aria-current", i === state.current ? "true" : "false");
    const button = document.createElement("button");
    button.type = "button";
    const kinds = state.kinds.layer;
    const kind = kinds.find((k) => k.value === kindNumber(layer.kind, kinds));
    button.textContent = i + ": " + (layer.name || "(unnamed)") + " — " + (kind ? kind.label : layer.kind);
    button.addEventListener("click", () => { state.current = i; render(); });
    item.append(button);
    item.addEventListener("dragstart", (e) => e.dataTransfer.setData("text/plain", String(i)));
    item.addEventListener("dragover", (e) => e.preventDefault());
    item.addEventListener("drop", (e) => {
      e.preventDefault();
      const from = Number(e.dataTransfer.getData("text/plain"));
      if (from !== i) moveLayer(from, i);
    });
    list.append(item);
  });
  const layer = state.recipe.layers[state.current];
  $("qx-layer-name").value = layer ? layer.name || "" : "";
  $("qx-view-mode").value = String((state.recipe.view && state.recipe.view.mode) || 0);
}

function moveLayer(from, to) {
  edit((r) => {
    const [layer] = r.layers.splice(from, 1);
    r.layers.splice(to, 0, layer);
  }, true);
  state.current = to;
  render();
}

function section(title) {
  const box = document.createElement("fieldset");
  const legend = document.createElement("legend");
  legend.textContent = title;
  box.append(legend);
  return box;
}

// The controls of one place: target is the recipe object that holds its values.
async function placeControls(box, scope, index, kind, target) {
  for (const setting of await settingsOf(scope, kind))
    box.append(settingControl(setting, scope, index, () => target(), edit));
}

function kindMenu(box, scope, index, list, holder) {
  const label = document.createElement("label");
  label.textContent = scope === "bump" ? "Bump kind " : "Kind ";
  const menu = document.createElement("select");
  menu.dataset.qxAttr = scope === "bump" ? "Bump Shader Type" : "Color Shader Type";
  menu.dataset.qxScope = scope;
  if (scope === "layer") menu.dataset.qxIndex = String(index);
  for (const k of list) menu.append(new Option(k.value + ": " + k.label, String(k.value)));
  menu.value = String(kindNumber(holder().kind, list));
  menu.addEventListener("change", () => edit(() => { holder().kind = Number(menu.value); }, true));
  label.append(menu);
  box.append(label);
}

function pinEditor(box, layer) {
  const pins = layer.pins || [];
  const strip = document.createElement("canvas");
  strip.id = "qx-strip";
  strip.width = 300;
  strip.height = 28;
  strip.setAttribute("aria-label", "Colour map; click to add a pin");
  const g = strip.getContext("2d");
  const gradient = g.createLinearGradient(0, 0, strip.width, 0);
  for (const pin of pins) {
    const at = Math.min(1, Math.max(0, pin.at));
    // A hard step: the left colour up to the pin, the right one from it.
    gradient.addColorStop(at, colorToHex(pin.left || pin.color));
    gradient.addColorStop(at, colorToHex(pin.right || pin.color));
  }
  g.fillStyle = pins.length ? gradient : "#000";
  g.fillRect(0, 0, strip.width, strip.height);
  strip.addEventListener("click", (e) => {
    const at = Math.round((e.offsetX / strip.clientWidth) * 1000) / 1000;
    edit(() => {
      layer.pins = [...pins, { at, color: "#808080" }].sort((a, b) => a.at - b.at);
      state.pin = layer.pins.findIndex((p) => p.at === at);
    }, true);
  });
  const marks = document.createElement("div");
  marks.className = "pins";
  pins.forEach((pin, k) => {
    const mark = document.createElement("button");
    mark.type = "button";
    mark.style.left = pin.at * 100 + "%";
    mark.style.background = colorToHex(pin.color || pin.left);
    mark.setAttribute("aria-label", "Pin " + k + " at " + pin.at);
    mark.setAttribute("aria-pressed", k === state.pin ? "true" : "false");
    mark.addEventListener("click", () => { state.pin = k; render(); });
    mark.addEventListener("pointerdown", (e) => {
      mark.setPointerCapture(e.pointerId);
      let moved = false;
      const move = (m) => {
        const rect = marks.getBoundingClientRect();
        const at = Math.min(1, Math.max(0, (m.clientX - rect.left) / rect.width));
        if (!moved) { state.undo.push(JSON.stringify(state.recipe)); state.redo = []; moved = true; }
        pin.at = Math.round(at * 1000) / 1000;
        mark.style.left = pin.at * 100 + "%";
      };
      mark.addEventListener("pointermove", move);
      mark.addEventListener("pointerup", () => {
        mark.removeEventListener("pointermove", move);
        if (moved) { layer.pins.sort((a, b) => a.at - b.at); state.unsaved = true; render(); redraw(); }
      }, { once: true });
    });
    marks.append(mark);
  });
  box.append(strip, marks);
  const pin = pins[state.pin];
  if (!pin) return;
  const row = document.createElement("div");
  row.className = "row";
  const at = document.createElement("input");
  Object.assign(at, { type: "number", min: 0, max: 1, step: 0.01, value: pin.at });
  at.dataset.qxPin = String(state.pin);
  at.setAttribute("aria-label", "Pin position");
  at.addEventListener("change", () => edit(() => { pin.at = Number(at.value); layer.pins.sort((a, b) => a.at - b.at); }, true));
  const colorInput = (label, key) => {
    const input = document.createElement("input");
    Object.assign(input, { type: "color", value: colorToHex(pin[key]) });
    input.setAttribute("aria-label", label);
    input.dataset.qxPinColor = key;
    input.addEventListener("change", () => edit(() => { pin[key] = input.value; }, true));
    return input;
  };
  const hard = "left" in pin;
  const step = document.createElement("label");
  const stepBox = document.createElement("input");
  stepBox.type = "checkbox";
  stepBox.checked = hard;
  stepBox.dataset.qxAction = "hard-step";
  stepBox.addEventListener("change", () => edit(() => {
    if (stepBox.checked) {
      pin.left = pin.right = pin.color || "#808080";
      delete pin.color;
    } else {
      pin.color = pin.left;
      delete pin.left;
      delete pin.right;
    }
  }, true));
  step.append(stepBox, " hard step");
  const colors = hard
    ? [colorInput("Colour left of the pin", "left"), colorInput("Colour right of the pin", "right")]
    : [colorInput("Pin colour", "color")];
  const remove = document.createElement("button");
  remove.type = "button";
  remove.textContent = "Delete pin";
  remove.dataset.qxAction = "delete-pin";
  remove.addEventListener("click", () => edit(() => { layer.pins.splice(state.pin, 1); state.pin = -1; }, true));
  // Only an inner pin can be a step; an end pin has one colour.
  const inner = state.pin > 0 && state.pin < pins.length - 1;
  row.append(at, ...colors, ...(inner || hard ? [step] : []), remove);
  box.append(row);
}

async function render() {
  layerList();
  const panel = $("qx-panel");
  const fresh = document.createElement("div");
  const r = state.recipe;
  document.querySelectorAll("[data-qx-tab]").forEach((t) =>
    t.setAttribute("aria-selected", t.dataset.qxTab === state.tab ? "true" : "false"));
  if (state.tab === "layer" && r.layers[state.current]) {
    const i = state.current;
    const holder = () => state.recipe.layers[i];
    const box = section("Layer " + i);
    kindMenu(box, "layer", i, state.kinds.layer, holder);
    await placeControls(box, "layer", i, kindNumber(holder().kind, state.kinds.layer), holder);
    fresh.append(box);
    const map = section("Colour map");
    pinEditor(map, holder());
    const auto = document.createElement("div");
    auto.className = "row";
    const modeLabel = document.createElement("label");
    modeLabel.textContent = "Automatic map ";
    const mode = document.createElement("select");
    for (let m = 0; m <= 16; ++m) mode.append(new Option("mode " + m, String(m)));
    modeLabel.append(mode);
    const apply = document.createElement("button");
    apply.type = "button";
    apply.textContent = "Make";
    apply.dataset.qxAction = "auto-color";
    apply.addEventListener("click", () => autoColor(i, Number(mode.value)));
    auto.append(modeLabel, apply);
    map.append(auto);
    fresh.append(map);
  } else if (state.tab === "bump") {
    r.bump = r.bump || {};
    const holder = () => state.recipe.bump;
    const box = section("Bump layer");
    kindMenu(box, "bump", 0, state.kinds.bump, holder);
    await placeControls(box, "bump", null, kindNumber(holder().kind, state.kinds.bump), holder);
    fresh.append(box);
  } else if (state.tab === "lights") {
    r.lighting = r.lighting || {};
    const box = section("Lighting");
    const light = document.createElement("img");
    Object.assign(light, { id: "qx-light-preview", width: 128, height: 128, alt: "The lighting alone on a grey surface" });
    box.append(light);
    await placeControls(box, "lighting", null, 0, () => state.recipe.lighting);
    fresh.append(box);
    r.lights = r.lights || [];
    while (r.lights.length < 3) r.lights.push({});
    for (let k = 1; k <= 3; ++k) {
      const light = section("Light " + k);
      await placeControls(light, "light", k, 0, () => state.recipe.lights[k - 1]);
      fresh.append(light);
    }
  } else if (state.tab === "global") {
    const box = section("Texture");
    await placeControls(box, "global", null, 0, () => state.recipe);
    fresh.append(box);
  }
  panel.replaceChildren(...fresh.childNodes);
}

function newLayer() {
  return { name: "", kind: 1 };
}

async function open(query) {
  try {
    const answer = await api("GET", "/api/open" + query);
    state.recipe = answer.recipe;
    state.file = answer.file || "";
    state.current = (answer.recipe.view && answer.recipe.view.layer > 0) ? answer.recipe.view.layer : 0;
    state.undo = [];
    state.redo = [];
    state.unsaved = false;
    if (state.file) $("qx-save-name").value = state.file;
    await render();
    redraw();
    if (answer.warnings.length) status(answer.warnings.join("; "));
  } catch (e) {
    status(e.message, true);
  }
}

async function save(name) {
  if (!name) { status("Give the file a name first", true); return; }
  try {
    await api("POST", "/api/save", { session, file: name, recipe: state.recipe });
    state.file = name;
    state.unsaved = false;
    status("Saved " + name);
    await listFiles();
  } catch (e) {
    status(e.message, true);
  }
}

// The export's map choices, from the server's table of maps.
async function listMaps() {
  const { maps } = await api("GET", "/api/maps");
  const box = $("qx-maps");
  for (const map of maps) {
    const label = document.createElement("label");
    label.title = map.holds;
    const check = Object.assign(document.createElement("input"), { type: "checkbox", value: map.name });
    check.className = "qx-map";
    label.append(check, " " + map.name);
    box.append(label);
  }
}

async function listFiles() {
  const { files } = await api("GET", "/api/files");
  const menu = $("qx-files");
  menu.replaceChildren(...files.map((f) => new Option(f, f)));
  if (state.file) menu.value = state.file;
}

const actions = {
  "open": () => open("?file=" + encodeURIComponent($("qx-files").value)),
  "open-preset": () => open("?preset=" + encodeURIComponent($("qx-presets").value)),
  "undo": () => restore(state.undo, state.redo),
  "redo": () => restore(state.redo, state.undo),
  "save": () => save(state.file || $("qx-save-name").value.trim()),
  "save-as": () => save($("qx-save-name").value.trim()),
  "add-layer": () => { edit((r) => r.layers.push(newLayer())); state.current = state.recipe.layers.length - 1; render(); },
  "insert-layer": () => edit((r) => r.layers.splice(state.current, 0, newLayer()), true),
  "delete-layer": () => {
    if (state.recipe.layers.length <= 1) { status("A texture keeps at least one layer", true); return; }
    edit((r) => r.layers.splice(state.current, 1));
    state.current = Math.max(0, Math.min(state.current, state.recipe.layers.length - 1));
    render();
  },
  "move-up": () => { if (state.current > 0) moveLayer(state.current, state.current - 1); },
  "move-down": () => { if (state.current < state.recipe.layers.length - 1) moveLayer(state.current, state.current + 1); },
  "export": async () => {
    const maps = [...document.querySelectorAll(".qx-map:checked")].map((m) => m.value);
    try {
      const answer = await api("POST", "/api/export", {
        file: $("qx-export-name").value.trim(), recipe: state.recipe, maps,
        width: Number($("qx-export-width").value), height: Number($("qx-export-height").value),
      });
      status("Wrote " + answer.written.join(", "));
      await listFiles();
    } catch (e) {
      status(e.message, true);
    }
  },
};

async function start() {
  const params = new URLSearchParams(location.search);
  const file = params.get("file");
  // The token now lives in the tab's session storage: keep it out of the
  // address bar and the history.
  const hasToken = takeToken(params);
  history.replaceState(null, "", file ? "/?file=" + encodeURIComponent(file) : "/");
  if (!hasToken) {
    status("Open the address that qxtex serve printed (it carries the editor's token).", true);
    return;
  }
  document.body.addEventListener("click", (e) => {
    const button = e.target.closest("[data-qx-action]");
    if (button && actions[button.dataset.qxAction]) actions[button.dataset.qxAction]();
    const tab = e.target.closest("[data-qx-tab]");
    if (tab) {
      state.tab = tab.dataset.qxTab;
      render().then(() => { if (state.tab === "lights") lightPreview(state.edit); });
    }
  });
  document.addEventListener("keydown", (e) => {
    if (!(e.ctrlKey || e.metaKey)) return;
    const key = e.key.toLowerCase();
    const inText = e.target.matches && e.target.matches("input[type=text]");
    if (key === "z" && !inText) { e.preventDefault(); actions[e.shiftKey ? "redo" : "undo"](); }
    if (key === "y" && !inText) { e.preventDefault(); actions.redo(); }
    if (key === "s") { e.preventDefault(); actions.save(); }
  });
  $("qx-layer-name").addEventListener("change", (e) =>
    edit((r) => { r.layers[state.current].name = e.target.value; }, true));
  $("qx-view-mode").addEventListener("change", (e) =>
    edit((r) => { r.view = { mode: Number(e.target.value), layer: state.current }; }));
  $("qx-tiled").addEventListener("change", (e) => $("qx-frame").classList.toggle("tiled", e.target.checked));
  $("qx-zoom").addEventListener("change", (e) => {
    const img = $("qx-preview");
    const z = Number(e.target.value);
    img.style.width = img.naturalWidth * z + "px";
    img.classList.toggle("zoomed", z > 1);
  });
  window.addEventListener("beforeunload", (e) => { if (state.unsaved) e.preventDefault(); });
  state.kinds = await api("GET", "/api/kinds");
  const { presets } = await api("GET", "/api/presets");
  $("qx-presets").replaceChildren(...presets.map((p) => {
    const o = new Option(p.name, p.name);
    o.title = p.description;
    return o;
  }));
  await listMaps();
  await listFiles();
  await open(file ? "?file=" + encodeURIComponent(file) : "");
}

start().catch((e) => status(e.message, true));
