"""The editor page's preview latency, end to end in headless Chromium: from
the input event of a slider to the new picture shown in the preview (its
load event), for a 512 x 512 preview of four layers with Tiling on and an
edit of one layer. Prints the median and 95th percentile of single edits
(each drawn to the end before the next), then for drags of 30 input events
16 ms apart the gaps between whole pictures shown and the time from the
last event to its whole picture.

    bench/editor_latency.py QXTEX [--edits N] [--drags N] [--cpus 0,1]

--cpus runs the server on those cores alone (the browser keeps all of them).
The page is timed from inside: a script added before the page's own tags
each drawing's picture with its edit and step (as the page asked for it)
and notes performance.now() at the preview's load events in
window.__qxFrames; the bench dispatches the input events itself and notes
their times the same way.
"""

import argparse
import json
import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests",
                                "tools", "serve"))
from editor_server import EditorServer, headless_chromium  # noqa: E402

try:
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError as e:
    sys.exit("editor_latency.py needs python3-selenium (%s)" % e)



def layer(name, kind, mode, pins, **settings):
    made = {"name": name, "kind": kind, "Magnification": 0.5, "Tiling (0=off 1=on)": 1,
            "pins": [{"at": 0, "color": pins[0]}, {"at": 1, "color": pins[1]}], **settings}
    if mode:
        made["Transfer Mode"] = mode
    return made


# Four tiling layers, each of them in view, and a tiling bump under lights.
RECIPE = {
    "name": "Tiling Four",
    "layers": [
        layer("wash", "Clouds", "Multiply", ["#ffffff", "#806040"], Turbulence=0.7),
        layer("veins", "Marble", "Multiply", ["#ffffff", "#404080"], Turbulence=0.5),
        layer("specks", "Granite", "Multiply", ["#ffffff", "#204020"]),
        layer("ground", "Clouds", None, ["#9c8464", "#e3d3b4"], Turbulence=0.4),
    ],
    "bump": {"kind": "Dents", "Amplitude": 0.25, "Magnification": 0.4, "Tiling (0=off 1=on)": 1},
    "lighting": {"Roughness": 0.4, "Ambient Light": 0.5},
    "lights": [{"Diffuse": 0.6}],
}

# Tags every picture of /api/draw and /api/map with the edit and step it was
# asked for, and notes each load of the preview with its time.
HOOK = r"""
(() => {
  const asked = new WeakMap(), blobs = new WeakMap(), urls = new Map();
  window.__qxFrames = [];
  window.__qxInputs = [];
  const fetched = window.fetch;
  window.fetch = async (...args) => {
    const response = await fetched(...args);
    const path = String(args[0]);
    if (path.startsWith('/api/draw') || path.startsWith('/api/map')) {
      try {
        const body = JSON.parse(args[1].body);
        asked.set(response, { edit: body.edit, step: body.step || 1 });
      } catch (e) {}
    }
    return response;
  };
  const blob = Response.prototype.blob;
  Response.prototype.blob = async function () {
    const made = await blob.call(this);
    if (asked.has(this)) blobs.set(made, asked.get(this));
    return made;
  };
  const create = URL.createObjectURL;
  URL.createObjectURL = function (made) {
    const url = create.call(URL, made);
    if (blobs.has(made)) urls.set(url, blobs.get(made));
    return url;
  };
  document.addEventListener('load', (e) => {
    if (e.target.id !== 'qx-preview') return;
    const tag = urls.get(e.target.src);
    if (tag) window.__qxFrames.push({ t: performance.now(), edit: tag.edit, step: tag.step });
  }, true);
})();
"""

# Moves the slider to each of values, one input event every `gap` ms, and
# answers the edits' numbers and the times of their events.
DRAG = r"""
const [slider, values, gap, done] = arguments;
const img = document.getElementById('qx-preview');
const start = performance.now();
const events = [];
let i = 0;
const next = () => {
  slider.value = values[i];
  const t = performance.now();
  slider.dispatchEvent(new Event('input', { bubbles: true }));
  events.push({ t, edit: Number(img.dataset.qxEdit) });
  if (++i === values.length) return done(events);
  setTimeout(next, Math.max(0, start + gap * i - performance.now()));
};
next();
"""


def percentile(values, p):
    values = sorted(values)
    return values[min(len(values) - 1, int(round((len(values) - 1) * p)))]


def browser():
    return headless_chromium(1280, 900)


def whole_frames(driver, since=0.0):
    return [f for f in driver.execute_script("return window.__qxFrames")
            if f["step"] == 1 and f["t"] >= since]


def wait_whole(driver, edit):
    """The time the whole picture of edit was shown."""
    WebDriverWait(driver, 60, poll_frequency=0.005).until(
        lambda d: d.find_element(By.ID, "qx-preview").get_attribute("data-qx-state") == "done"
        and any(f["edit"] == edit for f in whole_frames(d)))
    return min(f["t"] for f in whole_frames(driver) if f["edit"] == edit)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("qxtex")
    parser.add_argument("--edits", type=int, default=40)
    parser.add_argument("--drags", type=int, default=3)
    parser.add_argument("--cpus", default="", help="cores for the server, e.g. 0,1")
    args = parser.parse_args()
    folder = tempfile.TemporaryDirectory(prefix="qxbench-")
    with open(os.path.join(folder.name, "four.json"), "w") as f:
        json.dump(RECIPE, f)
    everything = os.sched_getaffinity(0)
    if args.cpus:
        os.sched_setaffinity(0, {int(c) for c in args.cpus.split(",")})
    server = EditorServer(args.qxtex, folder.name)
    os.sched_setaffinity(0, everything)
    driver = browser()
    try:
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": HOOK})
        driver.get(server.address + "&file=four.json")
        WebDriverWait(driver, 60).until(
            lambda d: d.find_element(By.ID, "qx-preview").get_attribute("data-qx-state") == "done")
        slider = driver.find_element(
            By.CSS_SELECTOR, 'input[type=range][data-qx-attr="Turbulence"][data-qx-scope="layer"]')
        low, high = float(slider.get_attribute("min")), float(slider.get_attribute("max"))
        value = lambda i: low + (high - low) * (0.2 + 0.6 * ((i * 7) % 31) / 30)  # noqa: E731

        # Single edits, each shown whole before the next.
        single, first = [], []
        for i in range(args.edits + 3):
            events = driver.execute_async_script(DRAG, slider, [value(i)], 0)
            shown = wait_whole(driver, events[0]["edit"])
            frames = [f for f in driver.execute_script("return window.__qxFrames")
                      if f["edit"] == events[0]["edit"]]
            if i >= 3:  # the first edits warm the caches up
                single.append(shown - events[0]["t"])
                first.append(min(f["t"] for f in frames) - events[0]["t"])

        # Drags: the gaps between whole pictures from the first event on.
        gaps, last_to_shown, counts = [], [], []
        for d in range(args.drags):
            values = [value(d * 30 + i) for i in range(30)]
            events = driver.execute_async_script(DRAG, slider, values, 16)
            shown = wait_whole(driver, events[-1]["edit"])
            times = [events[0]["t"]] + sorted(
                f["t"] for f in whole_frames(driver, events[0]["t"]) if f["t"] <= shown)
            gaps.append(max(b - a for a, b in zip(times, times[1:])))
            counts.append(len(times) - 1)
            last_to_shown.append(shown - events[-1]["t"])
        draw_ms = driver.find_element(By.ID, "qx-times").text
    finally:
        driver.quit()
        server.close()
        folder.cleanup()

    cpus = args.cpus or "all %d" % len(everything)
    print("editor preview latency, 512 x 512, four tiling layers, server on cores: %s" % cpus)
    print("single edit, input -> whole picture: median %.1f ms  p95 %.1f ms  max %.1f ms  (%d edits)"
          % (statistics.median(single), percentile(single, 0.95), max(single), len(single)))
    print("single edit, input -> first picture: median %.1f ms  p95 %.1f ms"
          % (statistics.median(first), percentile(first, 0.95)))
    print("drag of 30 events 16 ms apart: largest gap between whole pictures %s ms; "
          "whole pictures shown %s; last event -> its whole picture %s ms"
          % (" / ".join("%.0f" % g for g in gaps), " / ".join(str(c) for c in counts),
             " / ".join("%.0f" % t for t in last_to_shown)))
    print("the page's own figures after the last drawing: %s" % draw_ms)


if __name__ == "__main__":
    main()
