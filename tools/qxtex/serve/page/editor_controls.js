// One control per setting, of the setting's form: a slider with a number
// field for numbers, a menu where the library names the values, a check box
// for on/off settings, three fields for a point, a colour picker with alpha.
// Each control carries data-qx-attr (the library's name), data-qx-scope and,
// for layers and lights, data-qx-index; an input or change event applies it.

export function colorToHex(color) {
  if (typeof color === "string") return color.slice(0, 7);
  if (!Array.isArray(color)) return "#000000";
  const byte = (v) => Math.round(Math.min(1, Math.max(0, v)) * 255).toString(16).padStart(2, "0");
  return "#" + byte(color[0]) + byte(color[1]) + byte(color[2]);
}

// [r, g, b, a] from 0 to 1 of a recipe's colour: a list of three or four
// numbers, "#rrggbb", "#rrggbbaa" or "#rgb".
export function colorParts(color) {
  if (Array.isArray(color)) {
    const parts = color.slice(0, 4).map(Number);
    while (parts.length < 3) parts.push(0);
    if (parts.length < 4) parts.push(1);
    return parts;
  }
  let hex = String(color || "#000000");
  if (hex.length === 4) hex = "#" + [...hex.slice(1)].map((c) => c + c).join("");
  const part = (i) => parseInt(hex.slice(1 + 2 * i, 3 + 2 * i), 16) / 255;
  return [part(0), part(1), part(2), hex.length >= 9 ? part(3) : 1];
}

// The colour of a colour picker's "#rrggbb" with alpha a, in the form of the
// colour it replaces: a list stays a list, a text becomes "#rrggbb" or
// "#rrggbbaa".
export function withAlpha(hex, a, like) {
  const alpha = Math.min(1, Math.max(0, Number(a)));
  const rgb = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255);
  if (Array.isArray(like)) return [...rgb, alpha];
  if (alpha >= 1) return hex;
  return hex + Math.round(alpha * 255).toString(16).padStart(2, "0");
}

// A CSS colour with alpha, for the strip of a colour map.
export function colorCss(color) {
  const [r, g, b, a] = colorParts(color).map((v) => Math.min(1, Math.max(0, v)));
  return "rgba(" + Math.round(r * 255) + "," + Math.round(g * 255) + "," + Math.round(b * 255) + "," + a + ")";
}

// The colour a map shows at a place: between the neighbouring pins, from
// the right colour of the one before to the left colour of the one after,
// each part (alpha too) straight along the way, as the strip draws it.
export function colorAt(pins, at) {
  const list = [...pins].sort((a, b) => a.at - b.at);
  if (!list.length) return [0.5, 0.5, 0.5, 1];
  const side = (pin, right) => colorParts(right ? pin.right || pin.color : pin.left || pin.color);
  if (at <= list[0].at) return side(list[0], false);
  for (let k = 1; k < list.length; ++k) {
    if (at > list[k].at) continue;
    const from = side(list[k - 1], true), to = side(list[k], false);
    const span = list[k].at - list[k - 1].at;
    const t = span > 0 ? (at - list[k - 1].at) / span : 1;
    return from.map((v, i) => v + (to[i] - v) * t);
  }
  return side(list[list.length - 1], true);
}

// [r, g, b, a] from 0 to 1 as "#rrggbb", or "#rrggbbaa" when not opaque.
export function partsToColor(parts) {
  const byte = (v) => Math.round(Math.min(1, Math.max(0, v)) * 255).toString(16).padStart(2, "0");
  const hex = "#" + byte(parts[0]) + byte(parts[1]) + byte(parts[2]);
  return parts[3] >= 1 ? hex : hex + byte(parts[3]);
}

// An alpha as the field shows it: three decimals at most.
export function alphaText(a) {
  return String(Math.round(a * 1000) / 1000);
}

// Whether an on/off setting is on: 1, "on" and true are.
function isOn(value) {
  if (typeof value === "string") return /^(on|true)$/i.test(value) || Number(value) > 0;
  return Number(value) > 0;
}

function tag(control, setting, scope, index, attr) {
  control.dataset.qxAttr = attr || setting.key;
  control.dataset.qxScope = scope;
  if (index !== null && index !== undefined) control.dataset.qxIndex = String(index);
  control.title = setting.help || setting.label || setting.title;
}

// The entries of a menu: the description's menu, else the named values.
function entriesOf(setting) {
  if (setting.menu.length) return setting.menu.map((m) => ({ value: m.value, label: m.label }));
  return setting.values.map((v) => ({ value: v.value, label: v.label, name: v.name }));
}

function numberOf(value, entries) {
  if (typeof value === "number") return value;
  const found = entries.find((e) => (e.name || e.label).toLowerCase() === String(value).toLowerCase());
  return found ? found.value : 0;
}

let serial = 0;

// holder() answers the recipe object holding the setting; apply(change,
// rebuild, merge) makes an edit. The edits of a number field while it keeps
// the focus, and of a slider in one drag, carry one merge key: they make one
// step of the history.
export function settingControl(setting, scope, index, holder, apply) {
  const box = document.createElement("div");
  box.className = "setting";
  const id = "qx-c" + ++serial;
  const label = document.createElement("label");
  label.htmlFor = id;
  label.textContent = setting.label || setting.title;
  box.append(label);
  const value = holder()[setting.key];
  const set = (v, merge) => apply(() => { holder()[setting.key] = v; }, false, merge);
  const mergeKey = () => "edit:" + id + ":" + ++serial;
  const entries = entriesOf(setting);
  const onOff = /\(0=off 1=on\)/.test(setting.key);
  if (onOff) {
    const check = document.createElement("input");
    check.type = "checkbox";
    check.id = id;
    check.checked = isOn(value);
    tag(check, setting, scope, index);
    check.addEventListener("change", () => set(check.checked ? 1 : 0));
    label.prepend(check, " ");
  } else if (setting.form === "int" && entries.length) {
    const menu = document.createElement("select");
    menu.id = id;
    for (const e of entries) menu.append(new Option(e.label + " (" + e.value + ")", String(e.value)));
    menu.value = String(numberOf(value, entries));
    tag(menu, setting, scope, index);
    menu.addEventListener("change", () => set(Number(menu.value)));
    box.append(menu);
  } else if (setting.form === "double" || setting.form === "int") {
    const v = Number(value) || 0;
    const [low, high] = setting.range
      ? [Math.min(setting.range[0], v), Math.max(setting.range[1], v)]
      : [Math.min(0, v), Math.max(1, Math.abs(v) * 2)];
    const slider = document.createElement("input");
    Object.assign(slider, { type: "range", min: low, max: high, step: setting.form === "int" ? 1 : (high - low) / 200, value: v });
    slider.setAttribute("aria-label", (setting.label || setting.title) + " slider");
    const number = document.createElement("input");
    Object.assign(number, { type: "number", id, step: setting.form === "int" ? 1 : "any", value: v });
    tag(number, setting, scope, index);
    tag(slider, setting, scope, index);
    let numberKey = null, sliderKey = null;
    number.addEventListener("focus", () => { numberKey = mergeKey(); });
    number.addEventListener("blur", () => { numberKey = null; });
    // A drag runs from the press to the change at its release.
    slider.addEventListener("pointerdown", () => { sliderKey = mergeKey(); });
    slider.addEventListener("change", () => { sliderKey = null; });
    slider.addEventListener("input", () => { number.value = slider.value; set(Number(slider.value), sliderKey); });
    const fromNumber = () => {
      const n = Number(number.value);
      if (number.value === "" || !Number.isFinite(n)) return;
      slider.value = number.value;
      set(setting.form === "int" ? Math.round(n) : n, numberKey);
    };
    number.addEventListener("change", fromNumber);
    number.addEventListener("input", fromNumber);
    box.append(number, slider);
    // A number with a menu in its description: the menu's values as quick picks.
    if (entries.length) {
      const menu = document.createElement("select");
      menu.setAttribute("aria-label", (setting.label || setting.title) + " choices");
      menu.append(new Option("choose…", ""));
      for (const e of entries) menu.append(new Option(e.label + " (" + e.value + ")", String(e.value)));
      const match = entries.find((e) => e.value === v);
      menu.value = match ? String(match.value) : "";
      tag(menu, setting, scope, index);
      menu.addEventListener("change", () => {
        if (menu.value === "") return;
        number.value = slider.value = menu.value;
        set(Number(menu.value));
      });
      box.append(menu);
    }
  } else if (setting.form === "point3") {
    const axes = document.createElement("div");
    axes.className = "axes row";
    const point = Array.isArray(value) ? value.slice() : [0, 0, 0];
    ["X", "Y", "Z"].forEach((axis, k) => {
      const field = document.createElement("input");
      Object.assign(field, { type: "number", step: "any", value: point[k] });
      if (k === 0) field.id = id;
      field.setAttribute("aria-label", (setting.label || setting.title) + " " + axis);
      tag(field, setting, scope, index, setting.key + " (" + axis + ")");
      field.addEventListener("change", () => {
        const n = Number(field.value);
        if (field.value === "" || !Number.isFinite(n)) return;
        const next = (holder()[setting.key] || [0, 0, 0]).slice();
        next[k] = n;
        set(next);
      });
      axes.append(field);
    });
    box.append(axes);
  } else if (setting.form === "color") {
    const parts = colorParts(value);
    const color = document.createElement("input");
    Object.assign(color, { type: "color", id, value: colorToHex(parts) });
    tag(color, setting, scope, index);
    const alpha = document.createElement("input");
    Object.assign(alpha, { type: "number", min: 0, max: 1, step: 0.01, value: alphaText(parts[3]) });
    alpha.setAttribute("aria-label", (setting.label || setting.title) + " alpha");
    alpha.dataset.qxPart = "alpha";
    // The colour keeps its alpha to the last bit until the alpha field changes.
    let a = parts[3];
    const update = (e) => {
      if (e.target === alpha) a = Math.min(1, Math.max(0, Number(alpha.value) || 0));
      set(withAlpha(color.value, a, []));
    };
    color.addEventListener("change", update);
    color.addEventListener("input", update);
    alpha.addEventListener("change", update);
    const row = document.createElement("div");
    row.className = "row";
    row.append(color, document.createTextNode("alpha"), alpha);
    box.append(row);
  } else {
    const text = document.createElement("input");
    Object.assign(text, { type: "text", id, value: value == null ? "" : String(value) });
    if (setting.maxText) text.maxLength = setting.maxText;
    tag(text, setting, scope, index);
    text.addEventListener("change", () => set(text.value));
    box.append(text);
  }
  if (setting.help) {
    const help = document.createElement("p");
    help.className = "help";
    help.textContent = setting.help;
    box.append(help);
  }
  return box;
}
