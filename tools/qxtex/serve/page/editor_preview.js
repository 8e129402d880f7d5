// The preview's drawings, scheduled so that the whole picture never starves.
// Every edit asks the server for its whole picture at once. A whole drawing
// of an older edit still running is given up for it (the server stops it)
// only while the picture on show is fresh: shown less than kFreshMs ago,
// counting the time the newer drawing is expected to take. Otherwise the
// running drawing is spared and shown when done, the newer one following it,
// so that a drag shows whole pictures all along. Of the drawings still
// wanted, one runs and at most one waits behind it on the server. A coarse
// picture (every 8th pixel) is asked for only when the whole one is expected
// late and no spared drawing would be shown first. Pictures are shown in the
// order of their edits, never back: one of an edit older than the picture on
// show is dropped, and a coarse one never replaces its edit's whole one.
//
// A request names what is drawn: {map} for one of the material maps (whose
// drawings the server cannot spare: the newest edit waits until the running
// one is done, unless that is given up), else the lit picture.
import { drawMap, drawPreview } from "/editor_api.js";

// How old the whole picture on show may grow before a running whole drawing
// is no longer given up for a newer edit.
const kFreshMs = 80;
// A coarse picture is drawn first when the whole one is expected later than this.
const kCoarseAfterMs = 50;
const kCoarseStep = 8;

async function drawWhole(ask) {
  if (!ask.map) return drawPreview(ask);
  const url = await drawMap(ask);
  return url && { url, ms: 0 };
}

// show(picture, edit, step) puts a picture ({url, ms}) on show; whole(edit,
// picture, coarse, ask) follows the whole picture of the latest edit (coarse:
// the coarse picture of that edit, or null); failed(edit, error) a failure
// of the latest edit's drawing.
export function createPreview({ show, whole, failed }) {
  let latest = 0; // the newest edit asked for, and its request
  let latestAsk = null;
  let shownEdit = 0; // the picture on show: its edit and step
  let shownStep = Infinity;
  let wholeShownAt = -Infinity; // when a whole picture was last put on show
  let alive = []; // the edits of the whole drawings still wanted, oldest first
  let waiting = false; // the latest edit waits for the running drawing (maps)
  let coarseRunning = false;
  let coarseOf = null; // the latest coarse picture: {edit, ms}
  // How long the last whole drawings took, each asked for with no other
  // running. A running drawing is given up only if the slowest of them
  // would still come in time; a coarse picture is drawn when the middle one
  // is slow.
  let recent = [];
  const slowestMs = () => (recent.length ? Math.max(...recent) : Infinity);
  const typicalMs = () => (recent.length ? [...recent].sort((a, b) => a - b)[recent.length >> 1] : Infinity);

  function request(edit, ask) {
    latest = edit;
    latestAsk = ask;
    const giveUp = !alive.length || performance.now() - wholeShownAt + slowestMs() <= kFreshMs;
    if (giveUp) alive = [];
    // The coarse picture is drawn before the whole one, not beside it, which
    // on few cores would slow the whole one down by more than it takes.
    const coarse = giveUp && !ask.map && !coarseRunning && typicalMs() > kCoarseAfterMs
      ? askCoarse(edit, ask) : null;
    if (giveUp || !ask.map) askWhole(edit, ask, giveUp ? undefined : alive[0], coarse);
    else waiting = true;
  }

  // The whole picture of edit, once first (a promise, or null) is settled;
  // spare: the older edit whose running drawing is to finish all the same.
  async function askWhole(edit, ask, spare, first = null) {
    const alone = !alive.length;
    // A drawing waiting behind the spared one is superseded by this one.
    alive = spare === undefined ? [edit] : [spare, edit];
    let picture = null, error = null, started = 0;
    if (first) await first;
    try {
      // Given up while the coarse picture was drawn: not asked for at all.
      started = performance.now();
      if (alive.includes(edit))
        picture = await drawWhole({ ...ask, edit, step: 1, ...(spare === undefined ? {} : { spare }) });
    } catch (e) {
      error = e;
    }
    const wanted = alive.includes(edit);
    alive = alive.filter((e) => e !== edit);
    if (picture && alone) recent = [...recent.slice(-3), performance.now() - started];
    if (picture && wanted && (edit > shownEdit || (edit === shownEdit && shownStep > 1))) {
      shownEdit = edit;
      shownStep = 1;
      wholeShownAt = performance.now();
      show(picture, edit, 1);
      if (edit === latest) whole(edit, picture, coarseOf && coarseOf.edit === edit ? coarseOf : null, ask);
    } else if (picture) {
      URL.revokeObjectURL(picture.url);
    } else if (error && edit === latest) {
      failed(edit, error);
    }
    if (waiting && !alive.length) {
      waiting = false;
      askWhole(latest, latestAsk, undefined);
    }
  }

  async function askCoarse(edit, ask) {
    coarseRunning = true;
    let picture = null;
    try {
      picture = await drawPreview({ ...ask, edit, step: kCoarseStep });
    } catch (e) {
      // The whole drawing of the edit tells its failure.
    }
    coarseRunning = false;
    if (picture && (edit > shownEdit || (edit === shownEdit && kCoarseStep < shownStep))) {
      shownEdit = edit;
      shownStep = kCoarseStep;
      coarseOf = { edit, ms: picture.ms };
      show(picture, edit, kCoarseStep);
    } else if (picture) {
      URL.revokeObjectURL(picture.url);
    }
  }

  return { request };
}
