// The material in 3D: a sphere, a cube or a plane under a light, turned by
// dragging, with the texture's albedo, normal and height maps applied. It
// draws with three.js from the tool (Debian's libjs-three), never from the
// network, and only when something changed: a new edit, a drag, another shape.

import { drawMap } from "/editor_api.js";

const kSide = 256; // the maps' size for the view
const kRelief = 0.06; // how far the height map moves the surface, in the shape's units

// Makes the view in canvas, with a button for each shape in buttons (their
// data-qx-shape names it). Answers {update(session, edit, recipe)}; the
// canvas's data-qx-state is "done" once it shows the latest edit.
export async function createMaterialView(canvas, buttons) {
  let THREE;
  try {
    THREE = await import("/three.module.js");
  } catch (e) {
    canvas.dataset.qxState = "unavailable";
    canvas.title = "The 3D view needs three.js (Debian's libjs-three) when qxtex is built";
    return { update() {} };
  }
  let renderer;
  try {
    renderer = new THREE.WebGLRenderer({ canvas, antialias: true, preserveDrawingBuffer: true });
  } catch (e) {
    canvas.dataset.qxState = "unavailable";
    canvas.title = "This browser gives the page no WebGL";
    return { update() {} };
  }
  renderer.setPixelRatio(window.devicePixelRatio || 1);
  renderer.setSize(canvas.clientWidth || canvas.width, canvas.clientHeight || canvas.height, false);
  // The picture leaves in sRGB, as the albedo map arrives (this three.js
  // says so with gammaOutput; later ones with outputEncoding).
  renderer.gammaOutput = true;
  renderer.gammaFactor = 2.2;
  renderer.outputEncoding = THREE.sRGBEncoding;
  const scene = new THREE.Scene();
  scene.background = new THREE.Color(0x303030);
  const camera = new THREE.PerspectiveCamera(35, canvas.width / canvas.height, 0.1, 100);
  camera.position.set(0, 0, 5);
  scene.add(new THREE.AmbientLight(0xffffff, 0.35));
  const sun = new THREE.DirectionalLight(0xffffff, 0.9);
  sun.position.set(3, 4, 5);
  scene.add(sun);

  const material = new THREE.MeshStandardMaterial({ roughness: 0.75, metalness: 0.0,
                                                    displacementScale: kRelief,
                                                    displacementBias: -kRelief });
  const shapes = {
    sphere: new THREE.SphereBufferGeometry(1.1, 192, 96),
    cube: new THREE.BoxBufferGeometry(1.5, 1.5, 1.5, 96, 96, 96),
    plane: new THREE.PlaneBufferGeometry(2.4, 2.4, 256, 256),
  };
  const mesh = new THREE.Mesh(shapes.sphere, material);
  mesh.rotation.set(0.35, -0.5, 0);
  scene.add(mesh);
  const draw = () => renderer.render(scene, camera);

  const chooseShape = (name) => {
    if (!shapes[name]) return;
    mesh.geometry = shapes[name];
    mesh.rotation.set(name === "plane" ? -0.6 : 0.35, name === "plane" ? 0 : -0.5, 0);
    for (const b of buttons) b.setAttribute("aria-pressed", String(b.dataset.qxShape === name));
    draw();
  };
  for (const b of buttons) b.addEventListener("click", () => chooseShape(b.dataset.qxShape));
  chooseShape("sphere");

  // Dragging turns the shape.
  let dragging = null;
  canvas.addEventListener("pointerdown", (e) => {
    dragging = { x: e.clientX, y: e.clientY };
    canvas.setPointerCapture(e.pointerId);
  });
  canvas.addEventListener("pointermove", (e) => {
    if (!dragging) return;
    mesh.rotation.y += (e.clientX - dragging.x) * 0.01;
    mesh.rotation.x += (e.clientY - dragging.y) * 0.01;
    dragging = { x: e.clientX, y: e.clientY };
    draw();
  });
  canvas.addEventListener("pointerup", () => { dragging = null; });

  const loader = new THREE.TextureLoader();
  const load = (url) => new Promise((resolve, reject) => loader.load(url, resolve, undefined, reject));
  let latest = 0;
  const urls = [];
  return {
    async update(session, edit, recipe) {
      latest = edit;
      canvas.dataset.qxState = "drawing";
      try {
        const maps = await Promise.all(["albedo", "normal", "height"].map(
          (map) => drawMap({ session, edit, recipe, map, width: kSide, height: kSide })));
        if (edit !== latest || maps.some((m) => m === null)) return;
        const [albedo, normal, height] = await Promise.all(maps.map(load));
        if (edit !== latest) return;
        albedo.encoding = THREE.sRGBEncoding;
        for (const t of [albedo, normal, height]) {
          t.wrapS = t.wrapT = THREE.RepeatWrapping;
          t.anisotropy = 4;
        }
        for (const old of [material.map, material.normalMap, material.displacementMap])
          if (old) old.dispose();
        material.map = albedo;
        material.normalMap = normal;
        material.displacementMap = height;
        material.needsUpdate = true;
        for (const u of urls.splice(0)) URL.revokeObjectURL(u);
        urls.push(...maps);
        draw();
        canvas.dataset.qxState = "done";
        canvas.dataset.qxEdit = String(edit);
      } catch (e) {
        if (edit === latest) {
          canvas.dataset.qxState = "error";
          canvas.title = e.message;
        }
      }
    },
  };
}
