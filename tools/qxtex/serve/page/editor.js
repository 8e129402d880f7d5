// The editor page: the texture is held as a full recipe; every edit changes
// the recipe, is kept for undo and is drawn by the server, whole and, when
// that takes long, coarse (every 8th pixel) first; editor_preview.js
// schedules the drawings.
import { api, stretchedRange, download, headers, takeToken, thumbnail } from "/editor_api.js";
import { createPreview } from "/editor_preview.js";
import { createMaterialView } from "/editor_3d.js";
import {
  settingControl, colorToHex, colorParts, colorCss, withAlpha, alphaText, colorAt, partsToColor,
} from "/editor_controls.js";

const $ = (id) => document.getElementById(id);
const session = crypto.randomUUID ? crypto.randomUUID() : String(Math.random()).slice(2);
// file: the file the texture is saved to ("" for none); preset: the preset
// it came from, while it has no file; defaults: the recipe of a new texture,
// whose layer is what a new layer starts as; origin: the control of the
// latest edit; error: the failure of the latest drawing, shown beside it;
// files: the folder's files as last listed; merge: the merge key of the
// latest edit (edit()); pinFocus: whether the chosen pin's marker takes the
// focus once the panel is rebuilt; autoColors: the two colours chosen for
// an automatic map, by layer.
const state = {
  recipe: null, file: "", preset: "", current: 0, tab: "layer", edit: 0,
  undo: [], redo: [], unsaved: false, kinds: null, settings: new Map(), pin: -1,
  defaults: null, origin: null, error: null, files: [], merge: null, pinFocus: false,
  autoColors: new Map(),
};

function status(text, error = false) {
  const s = $("qx-status");
  s.textContent = text;
  s.classList.toggle("error", error);
}

// The settings of a place, each once: a list that names a setting twice
// gets one control for it.
async function settingsOf(scope, kind = 0) {
  const key = scope + ":" + kind;
  if (!state.settings.has(key)) {
    const seen = new Set();
    const list = (await api("GET", "/api/settings?scope=" + scope + "&kind=" + kind)).filter((s) => {
      const name = s.key.toLowerCase();
      if (seen.has(name)) return false;
      seen.add(name);
      return true;
    });
    state.settings.set(key, list);
  }
  return state.settings.get(key);
}

// Where a setting's control sits: "scope/index/key", on the box around it.
function placeOf(scope, index, key) {
  return scope + "/" + (index === null || index === undefined ? "" : index) + "/" + key;
}

// A failure shown in the bar and beside the control that caused it (the
// one of the latest edit), placed again whenever the panel is rebuilt.
function showError(text, origin = state.origin) {
  status(text, true);
  state.error = { text, origin };
  placeError();
}

function placeError() {
  document.querySelectorAll("[data-qx-error]").forEach((e) => e.remove());
  if (!state.error || !state.error.origin) return;
  const box = [...document.querySelectorAll("[data-qx-setting]")].find(
    (e) => e.dataset.qxSetting === state.error.origin);
  if (!box) return;
  const note = document.createElement("span");
  note.className = "note error";
  note.dataset.qxError = "";
  note.setAttribute("role", "alert");
  note.textContent = state.error.text;
  box.append(note);
  // The settings column scrolls on its own: the note is brought into it.
  note.scrollIntoView({ block: "nearest", inline: "nearest" });
}

function clearError() {
  if (!state.error) return;
  state.error = null;
  placeError();
  if ($("qx-status").classList.contains("error")) status("");
}

// The page's own question (not the browser's): the dialog carries it in
// data-qx-confirm while it is asked; answers true for yes. Escape is no.
function ask(question, yes = "Yes", no = "No") {
  const dialog = $("qx-confirm");
  if (dialog.open) return Promise.resolve(false);
  const yesButton = dialog.querySelector('[data-qx-answer="yes"]');
  const noButton = dialog.querySelector('[data-qx-answer="no"]');
  $("qx-confirm-text").textContent = question;
  yesButton.textContent = yes;
  noButton.textContent = no;
  dialog.dataset.qxConfirm = question;
  return new Promise((resolve) => {
    const done = (answer) => (e) => {
      if (e) e.preventDefault();
      yesButton.onclick = noButton.onclick = dialog.oncancel = null;
      delete dialog.dataset.qxConfirm;
      dialog.close();
      resolve(answer);
    };
    yesButton.onclick = done(true);
    noButton.onclick = dialog.oncancel = done(false);
    dialog.showModal();
    noButton.focus();
  });
}

// Whether the texture may be dropped for another: asks when it has edits
// that are not saved.
async function mayDrop(what) {
  if (!state.unsaved) return true;
  return ask("The texture has edits that are not saved" + (state.file ? " to " + state.file : "") +
             ". Drop them and " + what + "?", "Drop the edits", "Keep editing");
}

// The names the folder holds (the server's list: its textures, recipes and
// pictures).
async function folderFiles() {
  return (await api("GET", "/api/files")).files;
}

// Whether the files may be written: asks when some of them exist. Answers
// false (keep them), "new" (none exists) or "replace" (the user agreed).
async function mayReplace(names, taken = null) {
  if (!taken) {
    const files = await folderFiles();
    taken = names.filter((n) => files.includes(n));
  }
  if (!taken.length) return "new";
  const one = taken.length === 1;
  const yes = await ask(taken.join(", ") + (one ? " exists" : " exist") + " already. Replace " + (one ? "it" : "them") + "?",
                        one ? "Replace it" : "Replace them", "Keep " + (one ? "it" : "them"));
  return yes ? "replace" : false;
}

// Sends a request that writes files: the server replaces none that exist
// unless told (replace); when one appeared since the page looked (409), the
// question is asked again. Answers the server's answer, or null when the
// user kept the files.
async function writing(path, body, replace) {
  try {
    return await api("POST", path, { ...body, replace });
  } catch (e) {
    if (e.status !== 409 || replace) throw e;
    const taken = Array.isArray(e.answer.exists) && e.answer.exists.length ? e.answer.exists : [body.file];
    if (!(await mayReplace([], taken))) return null;
    return api("POST", path, { ...body, replace: true });
  }
}

// The file a map is written to beside the picture (as the server names it).
function mapPath(path, map) {
  const slash = path.lastIndexOf("/");
  const dot = path.lastIndexOf(".");
  const cut = dot > slash ? dot : path.length;
  return path.slice(0, cut) + "-" + map + path.slice(cut);
}

function kindNumber(kind, list) {
  if (typeof kind === "number") return kind;
  const found = list.find((k) => k.name.toLowerCase() === String(kind).toLowerCase());
  return found ? found.value : 0;
}

// Every edit goes through here: kept for undo, then drawn. origin is the
// place of the control that made it (placeOf), where a failure shows. An
// edit with the same merge key as the one before it (a number typed while
// its field keeps the focus, a slider dragged) joins that edit's step of
// the history instead of making one of its own.
function edit(change, rebuild = false, origin = null, merge = null) {
  if (!(merge && merge === state.merge && state.undo.length)) {
    state.undo.push(JSON.stringify(state.recipe));
    if (state.undo.length > 500) state.undo.shift();
  }
  state.merge = merge;
  state.redo = [];
  change(state.recipe);
  followView();
  state.unsaved = true;
  state.origin = origin;
  if (rebuild) render();
  redraw();
}

function restore(from, to) {
  if (!from.length) return;
  to.push(JSON.stringify(state.recipe));
  state.recipe = JSON.parse(from.pop());
  state.merge = null;
  const view = state.recipe.view;
  state.current = view && Number(view.mode) && view.layer >= 0 && view.layer < state.recipe.layers.length
    ? view.layer : Math.min(state.current, state.recipe.layers.length - 1);
  state.unsaved = true;
  state.origin = null;
  render();
  redraw();
}

// A view of the current layer (mode 1 or 2) shows the layer chosen: answers
// whether the view changed.
function followView() {
  const view = state.recipe.view;
  if (!view || !Number(view.mode) || view.layer === state.current) return false;
  view.layer = state.current;
  return true;
}

// Chooses a layer: not an edit, but the view follows it.
function select(i) {
  if (i !== state.current) state.pin = -1;
  state.current = i;
  render();
  if (followView()) redraw();
}

// The material in 3D (editor_3d.js), made as the page starts.
let materialView = null;

// The map the preview shows (data-qx-map): the lit picture, or one of the
// material maps, drawn whole at the preview's size.
let shownMap = "lit";

// The preview's drawings (editor_preview.js). Once the whole picture of the
// latest edit is decoded and on show, the preview is "done" and the light
// preview and the 3D view follow the edit.
const preview = createPreview({
  show,
  whole(edit, picture, coarse, ask) {
    const img = $("qx-preview");
    img.decode().catch(() => {}).then(() => {
      if (edit !== state.edit) return;
      $("qx-times").textContent = ask.map ? ""
        : (coarse ? "coarse " + coarse.ms + " ms, " : "") + "full " + picture.ms + " ms";
      img.dataset.qxState = "done";
      clearError();
      if (!ask.map && state.tab === "lights") lightPreview(edit);
      if (materialView) materialView.update(session, edit, state.recipe);
    });
  },
  failed(edit, error) {
    if (edit !== state.edit) return;
    $("qx-preview").dataset.qxState = "error";
    showError(error.message);
  },
});

// A material map in the preview, drawn whole at the preview's size.
function drawMapView(edit, img) {
  // The relief of a height map is a few steps deep: the view stretches it.
  preview.request(edit, { session, recipe: state.recipe, map: shownMap, file: state.file,
                          unsaved: state.unsaved, width: img.width, height: img.height,
                          stretch: shownMap === "height" });
}

function redraw() {
  const edit = ++state.edit;
  const img = $("qx-preview");
  img.dataset.qxState = "drawing";
  img.dataset.qxEdit = String(edit);
  if (shownMap !== "lit") return drawMapView(edit, img);
  // A layer alone is drawn as Replace shows it: alone, a Multiply layer
  // would be black (there is nothing under it).
  preview.request(edit, { session, file: state.file, unsaved: state.unsaved, recipe: state.recipe,
                          aloneAsReplace: true });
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

// The automatic colour maps, each made from the two colours beside the menu
// (the first in the place of the layer's Foreground Color, the second in
// that of its Background Color).
const kAutoModes = [
  "gradient first to second (0)", "twenty alternating bands (1)", "bands halving to the end (2)",
  "random stripes on the second (3)", "transparent flecks on the first (4)",
  "random stripes on the first (5)", "random stripes on the second, B (6)",
  "shaded bands with a random step (7)", "random stripes on the second, C (8)",
  "random solid bands (9)", "random stripes on the second, D (10)", "gradient, plain (11)",
  "there and back (12)", "eight narrow bands (13)", "sawtooth (14)", "sine cycle (15)",
  "random ramps (16)",
];

// The menu of automatic maps, its two colours (at first the ends of the
// layer's map) and the button that makes the map.
function autoColorRow(i, layer) {
  const pins = Array.isArray(layer.pins) && layer.pins.length ? layer.pins : defaultPins();
  const chosen = state.autoColors.get(i) || {
    mode: 0,
    colors: [colorToHex(colorParts(pins[0].right || pins[0].color)),
             colorToHex(colorParts(pins[pins.length - 1].left || pins[pins.length - 1].color))],
  };
  const row = document.createElement("div");
  row.className = "row";
  const modeLabel = document.createElement("label");
  modeLabel.textContent = "Automatic map ";
  const mode = document.createElement("select");
  mode.id = "qx-auto-mode";
  kAutoModes.forEach((name, m) => mode.append(new Option(name, String(m))));
  mode.value = String(chosen.mode);
  modeLabel.append(mode);
  const pickers = ["first", "second"].map((which, k) => {
    const picker = Object.assign(document.createElement("input"), { type: "color", value: chosen.colors[k] });
    picker.dataset.qxAutoColor = String(k + 1);
    picker.setAttribute("aria-label", "The " + which + " colour of the automatic map");
    return picker;
  });
  const keep = () => state.autoColors.set(i, { mode: Number(mode.value), colors: pickers.map((p) => p.value) });
  mode.addEventListener("change", keep);
  pickers.forEach((p) => p.addEventListener("input", keep));
  const apply = document.createElement("button");
  apply.type = "button";
  apply.textContent = "Make";
  apply.dataset.qxAction = "auto-color";
  apply.addEventListener("click", () => {
    keep();
    autoColor(i, Number(mode.value), pickers.map((p) => p.value));
  });
  row.append(modeLabel, ...pickers, apply);
  return row;
}

async function autoColor(layer, mode, colors) {
  const origin = placeOf("layer", layer, "pins");
  try {
    const answer = await api("POST", "/api/autocolor", {
      recipe: state.recipe, layer, mode, colour1: colors[0], colour2: colors[1],
    });
    edit((r) => { r.layers[layer].pins = answer.recipe.layers[layer].pins; }, true, origin);
  } catch (e) {
    showError(e.message, origin);
  }
}

// Puts a picture of edit on show; data-qx-shown and data-qx-shown-step say
// whose and how fine (1: whole) it is.
function show(picture, edit, step) {
  const img = $("qx-preview");
  const old = img.src;
  img.dataset.qxShown = String(edit);
  img.dataset.qxShownStep = String(step);
  img.src = picture.url;
  $("qx-frame").style.backgroundImage = "url(" + picture.url + ")";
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
    button.addEventListener("click", () => select(i));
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
  const mode = Number((state.recipe.view && state.recipe.view.mode) || 0);
  $("qx-view-mode").value = String(mode);
  $("qx-view-help").hidden = mode !== 2;
}

function moveLayer(from, to) {
  edit((r) => {
    const [layer] = r.layers.splice(from, 1);
    r.layers.splice(to, 0, layer);
    state.current = to;
  }, true);
}

function section(title) {
  const box = document.createElement("fieldset");
  const legend = document.createElement("legend");
  legend.textContent = title;
  box.append(legend);
  return box;
}

// The controls of one place: target is the recipe object that holds its values.
async function placeControls(box, scope, index, kind, target, extra = []) {
  for (const setting of [...(await settingsOf(scope, kind)), ...extra]) {
    const where = placeOf(scope, index, setting.key);
    const control = settingControl(setting, scope, index, () => target(),
                                   (change, rebuild, merge) => edit(change, rebuild, where, merge));
    control.dataset.qxSetting = where;
    box.append(control);
  }
}

// The seed, beside the texture's attributes: a recipe's, not the library's.
const kSeedSetting = {
  key: "seed", form: "int", title: "Seed", menu: [], values: [], range: [0, 100],
  help: "Moves every layer to another place of its pattern; 0 is the texture as stored.",
};

function kindMenu(box, scope, index, list, holder) {
  const label = document.createElement("label");
  label.textContent = scope === "bump" ? "Bump kind " : "Kind ";
  const menu = document.createElement("select");
  menu.dataset.qxAttr = scope === "bump" ? "Bump Shader Type" : "Color Shader Type";
  menu.dataset.qxScope = scope;
  if (scope === "layer") menu.dataset.qxIndex = String(index);
  for (const k of list) menu.append(new Option(k.value + ": " + k.label, String(k.value)));
  menu.value = String(kindNumber(holder().kind, list));
  const where = placeOf(scope, scope === "layer" ? index : null, "kind");
  menu.addEventListener("change", () => edit(() => { holder().kind = Number(menu.value); }, true, where));
  label.dataset.qxSetting = where;
  label.append(menu);
  box.append(label);
}

// The pins a colour map starts from: the new layer's.
function defaultPins() {
  const layer = state.defaults && state.defaults.layers[0];
  return layer && Array.isArray(layer.pins) && layer.pins.length >= 2
    ? structuredClone(layer.pins) : [{ at: 0, color: "#000000" }, { at: 1, color: "#ffffff" }];
}

// Paints a colour map on the strip: a checkerboard under it shows where
// it is transparent.
function paintStrip(strip, pins) {
  const g = strip.getContext("2d");
  for (let x = 0; x < strip.width; x += 7)
    for (let y = 0; y < strip.height; y += 7) {
      g.fillStyle = (x + y) % 14 ? "#999" : "#ddd";
      g.fillRect(x, y, 7, 7);
    }
  const gradient = g.createLinearGradient(0, 0, strip.width, 0);
  for (const pin of [...pins].sort((a, b) => a.at - b.at)) {
    const at = Math.min(1, Math.max(0, Number(pin.at) || 0));
    // A hard step: the left colour up to the pin, the right one from it.
    gradient.addColorStop(at, colorCss(pin.left || pin.color));
    gradient.addColorStop(at, colorCss(pin.right || pin.color));
  }
  g.fillStyle = pins.length ? gradient : "#000";
  g.fillRect(0, 0, strip.width, strip.height);
}

// The colour map of a layer (#qx-colormap): the strip (a click adds an
// inner pin there, of the colour the map has there), its pins below it (an
// inner one is dragged along it, or moved with the arrow keys; the end pins
// stay at 0 and 1), the list of the pins (pins stacked at one place are
// chosen there) and the chosen pin's place, colours with alpha and step.
function pinEditor(box, layer, i) {
  const origin = placeOf("layer", i, "pins");
  box.dataset.qxSetting = origin;
  const pins = Array.isArray(layer.pins) ? layer.pins : [];
  const change = (work) => edit(work, true, origin);
  const colormap = document.createElement("div");
  colormap.id = "qx-colormap";
  const strip = document.createElement("canvas");
  strip.id = "qx-strip";
  strip.width = 300;
  strip.height = 28;
  strip.setAttribute("aria-label", "Colour map; click to add a pin");
  paintStrip(strip, pins);
  strip.addEventListener("click", (e) => {
    const rect = strip.getBoundingClientRect();
    const at = Math.min(0.999, Math.max(0.001, Math.round(((e.clientX - rect.left) / rect.width) * 1000) / 1000));
    change(() => {
      // A map of fewer than two pins is not one: it starts again from the new layer's.
      const map = pins.length >= 2 ? pins : defaultPins();
      let k = map.findIndex((p) => p.at > at);
      k = Math.max(1, Math.min(k < 0 ? map.length - 1 : k, map.length - 1));
      map.splice(k, 0, { at, color: partsToColor(colorAt(map, at)) });
      layer.pins = map;
      state.pin = k;
    });
  });
  const marks = document.createElement("div");
  marks.className = "pins";
  const last = pins.length - 1;
  pins.forEach((pin, k) => {
    const end = k === 0 || k === last;
    const mark = document.createElement("button");
    mark.type = "button";
    mark.dataset.qxPin = String(k);
    mark.style.left = pin.at * 100 + "%";
    mark.style.background = "left" in pin
      ? "linear-gradient(90deg, " + colorCss(pin.left) + " 50%, " + colorCss(pin.right) + " 50%)"
      : colorCss(pin.color);
    mark.setAttribute("aria-label", "Pin " + k + " at " + pin.at);
    mark.setAttribute("aria-pressed", k === state.pin ? "true" : "false");
    mark.addEventListener("click", () => {
      state.pin = k;
      state.merge = null;
      state.pinFocus = true;
      render();
    });
    // The arrow keys move an inner pin (by 0.01, with Shift by 0.001): the
    // presses made while it keeps the focus are one step of the history.
    if (!end) mark.addEventListener("keydown", (e) => {
      if (e.key !== "ArrowLeft" && e.key !== "ArrowRight") return;
      e.preventDefault();
      const by = (e.key === "ArrowLeft" ? -1 : 1) * (e.shiftKey ? 0.001 : 0.01);
      state.pinFocus = true;
      edit(() => {
        pin.at = Math.round(Math.min(1, Math.max(0, pin.at + by)) * 1000) / 1000;
        layer.pins.sort((a, b) => a.at - b.at);
        state.pin = layer.pins.indexOf(pin);
      }, true, origin, "pin-keys:" + i);
    });
    // A drag is one step of the history; the strip and the preview follow
    // the pin as it moves.
    if (!end) mark.addEventListener("pointerdown", (e) => {
      try { mark.setPointerCapture(e.pointerId); } catch { /* a pointer that is gone */ }
      let moved = false;
      const move = (m) => {
        const rect = marks.getBoundingClientRect();
        const at = Math.min(1, Math.max(0, (m.clientX - rect.left) / rect.width));
        if (!moved) {
          state.undo.push(JSON.stringify(state.recipe));
          state.redo = [];
          state.merge = null;
          moved = true;
        }
        pin.at = Math.round(at * 1000) / 1000;
        mark.style.left = pin.at * 100 + "%";
        layer.pins.sort((a, b) => a.at - b.at);
        paintStrip(strip, layer.pins);
        state.unsaved = true;
        state.origin = origin;
        redraw();
      };
      mark.addEventListener("pointermove", move);
      mark.addEventListener("pointerup", () => {
        mark.removeEventListener("pointermove", move);
        if (moved) {
          state.pin = layer.pins.indexOf(pin);
          render();
        }
      }, { once: true });
    });
    marks.append(mark);
  });
  colormap.append(strip, marks);
  box.append(colormap);
  const list = document.createElement("select");
  list.id = "qx-pin-list";
  list.setAttribute("aria-label", "Pins of the colour map");
  if (state.pin < 0 || state.pin > last) list.append(new Option("choose a pin…", "-1"));
  pins.forEach((pin, k) => list.append(new Option(k + ": at " + Number(pin.at).toFixed(3), String(k))));
  list.value = String(state.pin >= 0 && state.pin <= last ? state.pin : -1);
  list.addEventListener("change", () => {
    state.pin = Number(list.value);
    state.merge = null;
    render();
  });
  const listLabel = document.createElement("label");
  listLabel.append("Pin ", list);
  box.append(listLabel);
  const pin = pins[state.pin];
  if (!pin) return;
  const row = document.createElement("div");
  row.className = "row";
  const at = document.createElement("input");
  Object.assign(at, { type: "number", min: 0, max: 1, step: 0.01, value: pin.at });
  at.dataset.qxPinAt = String(state.pin);
  at.setAttribute("aria-label", "Pin position");
  const end = state.pin === 0 || state.pin === last;
  // The end pins stay at 0 and 1: the map runs from one to the other.
  at.disabled = end;
  if (end) at.title = "An end pin stays at " + pin.at;
  at.addEventListener("change", () => change(() => {
    pin.at = Math.min(1, Math.max(0, Number(at.value) || 0));
    layer.pins.sort((a, b) => a.at - b.at);
    state.pin = layer.pins.indexOf(pin);
  }));
  // A colour and its alpha; a new colour keeps the alpha the pin had.
  const colorInput = (label, key) => {
    const parts = colorParts(pin[key]);
    const input = document.createElement("input");
    Object.assign(input, { type: "color", value: colorToHex(parts) });
    input.setAttribute("aria-label", label);
    input.dataset.qxPinColor = key;
    const alpha = document.createElement("input");
    Object.assign(alpha, { type: "number", min: 0, max: 1, step: 0.01, value: alphaText(parts[3]) });
    alpha.setAttribute("aria-label", label + " alpha");
    alpha.dataset.qxPinColor = key;
    alpha.dataset.qxPart = "alpha";
    input.addEventListener("change", () => change(() => { pin[key] = withAlpha(input.value, parts[3], pin[key]); }));
    alpha.addEventListener("change", () => {
      const a = Number(alpha.value);
      if (alpha.value === "" || !Number.isFinite(a)) return;
      change(() => { pin[key] = withAlpha(colorToHex(parts), a, pin[key]); });
    });
    const pair = document.createElement("span");
    pair.className = "row";
    pair.append(input, document.createTextNode("alpha"), alpha);
    return pair;
  };
  const hard = "left" in pin;
  const step = document.createElement("label");
  const stepBox = document.createElement("input");
  stepBox.type = "checkbox";
  stepBox.checked = hard;
  stepBox.dataset.qxAction = "hard-step";
  stepBox.addEventListener("change", () => change(() => {
    if (stepBox.checked) {
      pin.left = pin.right = pin.color || "#808080";
      delete pin.color;
    } else {
      pin.color = pin.left;
      delete pin.left;
      delete pin.right;
    }
  }));
  step.append(stepBox, " hard step");
  const colors = hard
    ? [colorInput("Colour left of the pin", "left"), colorInput("Colour right of the pin", "right")]
    : [colorInput("Pin colour", "color")];
  const remove = document.createElement("button");
  remove.type = "button";
  remove.textContent = "Delete pin";
  remove.dataset.qxAction = "delete-pin";
  // A map keeps two pins; when an end pin goes, its neighbour becomes the
  // end, with the colour it showed on the inner side.
  remove.disabled = pins.length <= 2;
  if (remove.disabled) remove.title = "A colour map has at least two pins";
  remove.addEventListener("click", () => change(() => {
    const k = state.pin;
    layer.pins.splice(k, 1);
    const next = k === 0 ? layer.pins[0] : k === last ? layer.pins[layer.pins.length - 1] : null;
    if (next) {
      next.at = k === 0 ? 0 : 1;
      if ("left" in next) {
        next.color = k === 0 ? next.right : next.left;
        delete next.left;
        delete next.right;
      }
    }
    state.pin = -1;
  }));
  // Only an inner pin can be a step; an end pin has one colour.
  const inner = state.pin > 0 && state.pin < last;
  row.append(at, ...colors, ...(inner || hard ? [step] : []), remove);
  box.append(row);
}

// Renders overlap: one waits for the settings of a kind while a click starts
// the next. Only the newest puts its panel up, so an older one that finishes
// late never brings back the state before the click.
let renderCount = 0;

async function render() {
  const mine = ++renderCount;
  layerList();
  $("qx-tile").checked = state.recipe.tile === true;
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
    // The colour map right under the kind, before the kind's settings.
    const map = section("Colour map");
    pinEditor(map, holder(), i);
    map.append(autoColorRow(i, holder()));
    box.append(map);
    await placeControls(box, "layer", i, kindNumber(holder().kind, state.kinds.layer), holder);
    fresh.append(box);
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
    await placeControls(box, "global", null, 0, () => state.recipe, [kSeedSetting]);
    fresh.append(box);
  }
  if (mine !== renderCount) return;
  panel.replaceChildren(...fresh.childNodes);
  placeError();
  if (state.pinFocus) {
    state.pinFocus = false;
    const mark = panel.querySelector('.pins [data-qx-pin="' + state.pin + '"]');
    if (mark) mark.focus();
  }
}

// A new layer: the library's layer of a new texture, every setting given,
// so that its controls show what it holds.
function newLayer() {
  const layer = state.defaults && state.defaults.layers[0];
  return layer ? structuredClone(layer) : { name: "", kind: 1, pins: defaultPins() };
}

// The file (or preset) of the texture in the Name field, the File menu, the
// title and the address (?file=NAME, ?preset=NAME or nothing; never the
// token), so that a reload opens what is shown.
function showFile() {
  const name = $("qx-save-name");
  name.value = state.file;
  name.placeholder = state.file ? "texture.json" : "not saved yet: name it";
  fileMenu();
  const what = state.file || (state.preset ? state.preset + " (preset, no file)" : "new texture (no file)");
  document.title = "qxtex editor: " + what;
  const query = state.file ? "?file=" + encodeURIComponent(state.file)
    : state.preset ? "?preset=" + encodeURIComponent(state.preset) : "";
  history.replaceState(null, "", "/" + query);
}

// The File menu: the folder's files, with the open one chosen; a texture
// without a file shows an entry that says so.
function fileMenu(files = state.files) {
  state.files = files;
  const menu = $("qx-files");
  const options = files.map((f) => new Option(f, f));
  if (state.file && !files.includes(state.file)) options.unshift(new Option(state.file, state.file));
  if (!state.file)
    options.unshift(new Option(state.preset ? "(no file: preset " + state.preset + ")" : "(no file: new texture)", ""));
  menu.replaceChildren(...options);
  menu.value = state.file;
}

// Opens what the server answers for query (a file, a preset, or nothing for
// a new texture); preset names the preset.
async function open(query, preset = "") {
  try {
    const answer = await api("GET", "/api/open" + query);
    const view = answer.recipe.view;
    state.recipe = answer.recipe;
    state.file = answer.file || "";
    state.preset = state.file ? "" : preset;
    $("qx-normal-strength").value = String(Number(answer.recipe.normalStrength) || 1);
    $("qx-normal-convention").value = answer.recipe.normalConvention === "directx" ? "directx" : "opengl";
    state.current = view && view.layer > 0 && view.layer < answer.recipe.layers.length ? view.layer : 0;
    state.pin = -1;
    state.undo = [];
    state.redo = [];
    state.unsaved = false;
    state.origin = null;
    showFile();
    showPreset();
    await render();
    redraw();
    if (answer.warnings.length) status(answer.warnings.join("; "));
    return true;
  } catch (e) {
    showError(e.message, null);
    return false;
  }
}

// Opens another texture once the unsaved edits may be dropped; what says
// what happens instead, for the question.
async function openInstead(query, what, preset = "") {
  if (!(await mayDrop(what))) {
    fileMenu();
    return;
  }
  await open(query, preset);
}

// Saves the texture as name; asks first when that would replace another
// file than the texture's own.
async function save(name) {
  if (!name) {
    status("The texture has no file yet: give it a name (Name) to save it", true);
    $("qx-save-name").focus();
    return;
  }
  try {
    // The texture's own file is written over; another one only when the
    // user agrees.
    const may = name === state.file ? "replace" : await mayReplace([name]);
    if (!may) return;
    if (!(await writing("/api/save", { session, file: name, recipe: state.recipe }, may === "replace"))) return;
    state.file = name;
    state.preset = "";
    state.unsaved = false;
    status("Saved " + name);
    fileMenu(await folderFiles());
    showFile();
  } catch (e) {
    showError(e.message, null);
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
  fileMenu(await folderFiles());
}

// The recipe exported: the texture's, with the normal map's strength and
// convention of the export's fields (the recipe's own when the page opened it).
function exportRecipe() {
  const recipe = { ...state.recipe };
  const strength = Number($("qx-normal-strength").value);
  if (Number.isFinite(strength) && strength > 0 && strength !== 1) recipe.normalStrength = strength;
  else delete recipe.normalStrength;
  if ($("qx-normal-convention").value === "directx") recipe.normalConvention = "directx";
  else delete recipe.normalConvention;
  return recipe;
}

// The export drawing now (its job's number), or 0.
let exporting = 0;

// Exports the picture and the maps chosen: the server draws it as a job
// whose progress the bar under the button shows; once written, each file
// has a link that downloads it.
async function exportPicture() {
  if (exporting) { status("An export is drawing already", true); return; }
  const maps = [...document.querySelectorAll(".qx-map:checked")].map((m) => m.value);
  const file = $("qx-export-name").value.trim();
  const bar = $("qx-export-progress");
  const stop = document.querySelector('[data-qx-action="export-stop"]');
  try {
    const may = await mayReplace([file, ...maps.map((m) => mapPath(file, m))]);
    if (!may) return;
    const started = await writing("/api/export", {
      file, recipe: exportRecipe(), maps, job: true,
      width: Number($("qx-export-width").value), height: Number($("qx-export-height").value),
    }, may === "replace");
    if (!started) return;
    exporting = started.job;
    bar.value = 0;
    bar.hidden = stop.hidden = false;
    $("qx-downloads").replaceChildren();
    status("Exporting " + file + "…");
    let answer;
    for (;;) {
      answer = await api("GET", "/api/export-progress?job=" + started.job);
      bar.value = answer.fraction;
      if (answer.done) break;
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    if (answer.error) throw new Error(answer.error);
    status("Wrote " + answer.written.join(", "));
    $("qx-downloads").replaceChildren(...answer.written.map((name) => {
      const item = document.createElement("li");
      const link = Object.assign(document.createElement("a"), { href: "#", textContent: name });
      link.dataset.qxDownload = name;
      link.title = "Download " + name;
      link.addEventListener("click", (e) => {
        e.preventDefault();
        download(name).catch((failure) => status(failure.message, true));
      });
      item.append(link);
      return item;
    }));
    await listFiles();
  } catch (e) {
    status(e.message, true);
  } finally {
    exporting = 0;
    bar.hidden = stop.hidden = true;
  }
}

// The keyboard's shortcuts, as the Keys list shows them.
const kShortcuts = [
  ["Ctrl+Z", "undo"],
  ["Ctrl+Shift+Z, Ctrl+Y", "redo"],
  ["Ctrl+S", "save"],
  ["Ctrl+E", "export"],
  ["PageUp", "choose the layer before"],
  ["PageDown", "choose the layer after"],
  ["T", "2 × 2 tiles on or off"],
  ["1 … 8", "the preview shows lit, albedo, normal, height, alpha, roughness, metallic, ao"],
  ["Delete", "delete the chosen pin of the colour map"],
  ["← →", "move the pin whose marker has the focus (with Shift: finer)"],
  ["?", "this list"],
  ["Escape", "close a dialog"],
];

function listShortcuts() {
  $("qx-keys-list").replaceChildren(...kShortcuts.map(([keys, what]) => {
    const row = document.createElement("tr");
    row.dataset.qxKey = keys;
    const key = document.createElement("td");
    keys.split(", ").forEach((k, n) => {
      if (n) key.append(", ");
      key.append(Object.assign(document.createElement("kbd"), { textContent: k }));
    });
    row.append(key, Object.assign(document.createElement("td"), { textContent: what }));
    return row;
  }));
}

// The keys of the page. Those without Ctrl are left to the field that has
// the focus when it takes typing (a text or number field, a menu, a slider).
function onKey(e) {
  if ($("qx-confirm").open) return;
  const keysOpen = $("qx-keys").open;
  const key = e.key.toLowerCase();
  const target = e.target instanceof Element ? e.target : document.body;
  if (e.ctrlKey || e.metaKey) {
    if (keysOpen) return;
    const inText = target.matches("input[type=text]");
    if (key === "z" && !inText) { e.preventDefault(); actions[e.shiftKey ? "redo" : "undo"](); }
    if (key === "y" && !inText) { e.preventDefault(); actions.redo(); }
    if (key === "s") { e.preventDefault(); actions.save(); }
    if (key === "e") { e.preventDefault(); actions.export(); }
    return;
  }
  const typing = target.matches(
    "input:not([type=checkbox]):not([type=radio]):not([type=color]):not([type=button]), textarea, select, [contenteditable]");
  if (e.altKey || typing) return;
  if (e.key === "?") { e.preventDefault(); actions.keys(); return; }
  if (keysOpen || !state.recipe) return;
  if (e.key === "PageUp" || e.key === "PageDown") {
    e.preventDefault();
    const next = state.current + (e.key === "PageUp" ? -1 : 1);
    if (next >= 0 && next < state.recipe.layers.length) select(next);
  } else if (key === "t") {
    $("qx-tiled").click();
  } else if (/^[1-8]$/.test(e.key)) {
    document.querySelectorAll("[data-qx-map]")[Number(e.key) - 1].click();
  } else if (e.key === "Delete") {
    const remove = document.querySelector('[data-qx-action="delete-pin"]');
    if (remove && !remove.disabled) { e.preventDefault(); remove.click(); }
  }
}

// The thumbnails of the presets: each a button that loads its preset as
// Load preset does; their pictures are asked for as they come into view, a
// few at a time.
function listThumbnails(presets) {
  const strip = $("qx-thumbs");
  const waiting = [];
  let asking = 0;
  const next = () => {
    while (asking < 2 && waiting.length) {
      const [name, img] = waiting.shift();
      ++asking;
      thumbnail(name)
        .then((url) => { img.src = url; img.dataset.qxState = "done"; })
        .catch(() => { img.dataset.qxState = "error"; })
        .finally(() => { --asking; next(); });
    }
  };
  const seen = new IntersectionObserver((entries) => {
    for (const entry of entries) {
      if (!entry.isIntersecting) continue;
      seen.unobserve(entry.target);
      waiting.push([entry.target.dataset.qxPresetThumb, entry.target.querySelector("img")]);
    }
    next();
  }, { root: strip, rootMargin: "0px 200px" });
  strip.replaceChildren(...presets.map((p) => {
    const button = document.createElement("button");
    button.type = "button";
    button.dataset.qxPresetThumb = p.name;
    button.title = p.name + (p.description ? ": " + p.description : "");
    button.setAttribute("aria-label", "Load the preset " + p.name);
    const img = Object.assign(document.createElement("img"), { width: 48, height: 48, alt: "" });
    img.dataset.qxState = "waiting";
    button.append(img);
    button.addEventListener("click", () => {
      $("qx-presets").value = p.name;
      actions["open-preset"]();
    });
    seen.observe(button);
    return button;
  }));
}

// The preset menu and thumbnails show the preset the texture came from.
function showPreset() {
  if (state.preset) $("qx-presets").value = state.preset;
  for (const b of document.querySelectorAll("[data-qx-preset-thumb]"))
    b.setAttribute("aria-pressed", String(b.dataset.qxPresetThumb === state.preset));
}

// The shown picture's pixels, read back once per picture through a canvas
// (the picture is a blob of this page's origin).
let shownPixels = { url: "", data: null };

function pixelsOf(img) {
  if (shownPixels.url === img.src && shownPixels.data) return shownPixels.data;
  if (!img.complete || !img.naturalWidth) return null;
  const canvas = Object.assign(document.createElement("canvas"), { width: img.naturalWidth, height: img.naturalHeight });
  const g = canvas.getContext("2d", { willReadFrequently: true });
  g.drawImage(img, 0, 0);
  shownPixels = { url: img.src, data: g.getImageData(0, 0, canvas.width, canvas.height) };
  return shownPixels.data;
}

// The maps of one grey channel the preview can show.
const isGreyMap = (name) => ["alpha", "roughness", "metallic", "ao"].includes(name);

// The pixel under the cursor and its value as the map shown holds it: a
// colour for the lit and albedo views, a grey 0..1 for height and alpha, a
// vector for the normal map. The picture is stretched by the zoom; in the
// 2 x 2 view the frame's background shows it four times at half the size.
function showPixel(e) {
  const out = $("qx-pixel");
  const img = $("qx-preview");
  const frame = $("qx-frame");
  const data = pixelsOf(img);
  let u, v;
  if (frame.classList.contains("tiled")) {
    const r = frame.getBoundingClientRect();
    u = ((e.clientX - r.left - frame.clientLeft) / frame.clientWidth) * 2;
    v = ((e.clientY - r.top - frame.clientTop) / frame.clientHeight) * 2;
    if (u < 0 || v < 0 || u >= 2 || v >= 2) u = v = -1;
    else { u %= 1; v %= 1; }
  } else {
    const r = img.getBoundingClientRect();
    u = (e.clientX - r.left) / r.width;
    v = (e.clientY - r.top) / r.height;
  }
  if (!data || u < 0 || v < 0 || u >= 1 || v >= 1) { out.textContent = ""; return; }
  const x = Math.floor(u * data.width), y = Math.floor(v * data.height);
  const at = (y * data.width + x) * 4;
  const [r, g, b, a] = data.data.slice(at, at + 4);
  let value;
  const range = stretchedRange(img.src);
  if (range) {
    value = shownMap + " " + (range.low + (r / 255) * (range.high - range.low)).toPrecision(6) +
      " (the view stretches " + range.low.toPrecision(4) + " .. " + range.high.toPrecision(4) + ")";
  } else if (shownMap === "height" || isGreyMap(shownMap)) {
    value = shownMap + " " + (r / 255).toFixed(3);
  } else if (shownMap === "normal") {
    value = "normal (" + [r, g, b].map((c) => ((c / 255) * 2 - 1).toFixed(3)).join(", ") + ")";
  } else {
    value = colorToHex([r / 255, g / 255, b / 255]) + " (" + r + ", " + g + ", " + b +
      (a < 255 ? ", alpha " + a : "") + ")";
  }
  out.dataset.qxX = String(x);
  out.dataset.qxY = String(y);
  out.textContent = x + ", " + y + ": " + value;
}

const actions = {
  // The shape of the 3D view: its buttons are the view's own (editor_3d.js).
  "shape": () => {},
  // The map buttons choose what the preview shows.
  "map": () => {},
  "open": () => {
    const file = $("qx-files").value;
    if (!file) { status("Choose a file of the folder to open", true); return; }
    openInstead("?file=" + encodeURIComponent(file), "open " + file);
  },
  "open-preset": () => {
    const preset = $("qx-presets").value;
    openInstead("?preset=" + encodeURIComponent(preset), "load the preset " + preset, preset);
  },
  "new": () => openInstead("", "start a new texture"),
  // The texture drawn from the next seed, as qxtex vary numbers them.
  "new-variation": () => {
    edit((r) => { r.seed = (Number(r.seed) || 0) + 1; }, true, placeOf("global", null, "seed"));
    status("Variation: seed " + state.recipe.seed);
  },
  "undo": () => restore(state.undo, state.redo),
  "redo": () => restore(state.redo, state.undo),
  "save": () => save(state.file || $("qx-save-name").value.trim()),
  "save-as": () => save($("qx-save-name").value.trim()),
  "add-layer": () => edit((r) => {
    r.layers.push(newLayer());
    state.current = r.layers.length - 1;
    state.pin = -1;
  }, true),
  "insert-layer": () => edit((r) => { r.layers.splice(state.current, 0, newLayer()); state.pin = -1; }, true),
  "delete-layer": () => {
    if (state.recipe.layers.length <= 1) { status("A texture keeps at least one layer", true); return; }
    edit((r) => {
      r.layers.splice(state.current, 1);
      state.current = Math.max(0, Math.min(state.current, r.layers.length - 1));
      state.pin = -1;
    }, true);
  },
  "move-up": () => { if (state.current > 0) moveLayer(state.current, state.current - 1); },
  "move-down": () => { if (state.current < state.recipe.layers.length - 1) moveLayer(state.current, state.current + 1); },
  "export": () => exportPicture(),
  "export-stop": () => {
    if (exporting) api("POST", "/api/export-cancel?job=" + exporting).catch(() => {});
  },
  "keys": () => {
    const keys = $("qx-keys");
    if (!keys.open && !$("qx-confirm").open) keys.showModal();
  },
  "close-keys": () => $("qx-keys").close(),
};

async function start() {
  const params = new URLSearchParams(location.search);
  const file = params.get("file");
  const preset = file ? "" : params.get("preset") || "";
  // The token now lives in the tab's session storage: keep it out of the
  // address bar and the history.
  const hasToken = takeToken(params);
  history.replaceState(null, "", file ? "/?file=" + encodeURIComponent(file)
    : preset ? "/?preset=" + encodeURIComponent(preset) : "/");
  if (!hasToken) {
    status("Open the address that qxtex serve printed (it carries the editor's token).", true);
    return;
  }
  materialView = await createMaterialView($("qx-3d"), [...document.querySelectorAll("[data-qx-shape]")]);
  for (const button of document.querySelectorAll("[data-qx-map]")) {
    button.addEventListener("click", () => {
      shownMap = button.dataset.qxMap;
      for (const b of document.querySelectorAll("[data-qx-map]"))
        b.setAttribute("aria-pressed", String(b === button));
      redraw();
    });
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
  document.addEventListener("keydown", onKey);
  listShortcuts();
  $("qx-frame").addEventListener("mousemove", showPixel);
  $("qx-frame").addEventListener("mouseleave", () => { $("qx-pixel").textContent = ""; });
  // A size of the menu sets both sides; a side typed makes the size custom.
  $("qx-export-size").addEventListener("change", (e) => {
    if (e.target.value === "custom") return;
    $("qx-export-width").value = $("qx-export-height").value = e.target.value;
  });
  for (const side of ["qx-export-width", "qx-export-height"])
    $(side).addEventListener("input", () => { $("qx-export-size").value = "custom"; });
  $("qx-layer-name").addEventListener("change", (e) =>
    edit((r) => { r.layers[state.current].name = e.target.value; }, true));
  $("qx-view-mode").addEventListener("change", (e) =>
    edit((r) => { r.view = { mode: Number(e.target.value), layer: state.current }; }, true));
  $("qx-tiled").addEventListener("change", (e) => $("qx-frame").classList.toggle("tiled", e.target.checked));
  // The seamless tile is the recipe's "tile": a drawing option of the texture.
  $("qx-tile").addEventListener("change", (e) => edit((r) => {
    if (e.target.checked) r.tile = true;
    else delete r.tile;
  }, false, placeOf("global", null, "tile")));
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
  listThumbnails(presets);
  await listMaps();
  await listFiles();
  state.defaults = (await api("GET", "/api/open")).recipe;
  const query = file ? "?file=" + encodeURIComponent(file) : preset ? "?preset=" + encodeURIComponent(preset) : "";
  if (!(await open(query, preset)) && !state.recipe) {
    // What the address named cannot be opened: a new texture instead, the
    // failure left in the bar.
    const failed = $("qx-status").textContent;
    await open("");
    state.error = null;
    status(failed, true);
  }
}

start().catch((e) => status(e.message, true));
