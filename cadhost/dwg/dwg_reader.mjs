// The DWG reader program: one DWG drawing in, the same drawing as ASCII DXF out, for the host's
// DXF reader. LibreDWG (GPL-3.0, compiled to WebAssembly by the npm package
// @mlightcad/libredwg-web) does the reading and writes the DXF; this program is started by the
// host, once a drawing, and never linked into it.
//
//   node --liftoff-only dwg_reader.mjs DRAWING.dwg
//
// The DXF goes to file descriptor 3 (a pipe the host gives), so that nothing the library prints can
// mix with it. Exit status 0: the DXF is whole. Otherwise the last line on stderr that starts with
// "error: " says why. Lines starting with "warning: " name what the drawing holds that the DXF
// does not.
//
// What LibreDWG's DXF writer gets wrong is mended from its object API (a second reading of the
// drawing, a tenth of a second for 1 MB): it writes every layer as off (a negative colour), and
// for a layer of a true colour the colour's low byte as its colour number.
import fs from 'node:fs';

const packageDir = new URL('./node_modules/@mlightcad/libredwg-web/', import.meta.url);

function fail(text) {
  process.stderr.write(`error: ${text}\n`);
  process.exit(1);
}

function warn(text) {
  process.stderr.write(`warning: ${text}\n`);
}

// LibreDWG's error bits (dwg.h): below 128 a reading goes on and the drawing is usable.
const kCriticalError = 128;
const kErrorNames = [
  [128, 'classes not found'],
  [256, 'a section not found'],
  [512, 'a page not found'],
  [1024, 'an internal error'],
  [2048, 'not a valid DWG file'],
  [4096, 'an input/output error'],
  [8192, 'out of memory'],
];

function describeError(code) {
  const named = kErrorNames.filter(([bit]) => code & bit).map(([, name]) => name);
  return `LibreDWG error ${code}${named.length ? ` (${named.join(', ')})` : ''}`;
}

function writeAll(fd, bytes) {
  for (let done = 0; done < bytes.length;) done += fs.writeSync(fd, bytes, done);
}

// The names (group 1) of the CLASS records in the DXF's CLASSES section.
function classNames(dxfBytes) {
  const text = Buffer.from(dxfBytes.buffer, dxfBytes.byteOffset, dxfBytes.length).toString('latin1');
  const start = text.search(/\n\s*2\r?\nCLASSES\r?\n/);
  if (start < 0) return [];
  const end = text.indexOf('ENDSEC', start);
  const lines = text.slice(start, end < 0 ? undefined : end).split(/\r?\n/);
  const names = [];
  for (let i = 0; i + 3 < lines.length; i++)
    if (lines[i].trim() === '0' && lines[i + 1].trim() === 'CLASS' && lines[i + 2].trim() === '1')
      names.push(lines[i + 3].trim());
  return names;
}

// --- layers from LibreDWG's object API -----------------------------------------------------------

// The colour numbers' RGB values (10 to 249: 24 hues, 5 shades, full and half saturation; the
// greys; the first nine as they are), to find the number nearest to a true colour.
function aciPalette() {
  const palette = [[0, 0, 0], [255, 0, 0], [255, 255, 0], [0, 255, 0], [0, 255, 255],
                   [0, 0, 255], [255, 0, 255], [255, 255, 255], [128, 128, 128], [192, 192, 192]];
  const shades = [255, 165, 127, 76, 38];
  for (let i = 10; i < 250; i++) {
    const hue = (Math.floor(i / 10) - 1) * 15;
    const value = shades[Math.floor((i % 10) / 2)];
    const low = i % 2 ? Math.round(value / 2) : 0;  // odd numbers: half the saturation
    const channel = (offset) => {
      const h = (hue - offset + 360) % 360;
      const d = Math.min(h, 360 - h);  // distance of the channel's own hue
      if (d <= 60) return value;
      if (d >= 120) return low;
      return Math.round(value - (value - low) * (d - 60) / 60);
    };
    palette.push([channel(0), channel(120), channel(240)]);
  }
  for (const grey of [51, 80, 105, 130, 190, 255]) palette.push([grey, grey, grey]);
  return palette;
}

function nearestAci(rgb) {
  const [r, g, b] = [(rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255];
  const palette = aciPalette();
  let best = 7;
  let bestDistance = Infinity;
  for (let i = 1; i < 256; i++) {
    const [pr, pg, pb] = palette[i];
    const distance = (r - pr) ** 2 + (g - pg) ** 2 + (b - pb) ** 2;
    if (distance < bestDistance) [best, bestDistance] = [i, distance];
  }
  return best;
}

// Layer handle (hex) -> {off, colour}: colour a number from 1 to 255, or null to keep the DXF's.
function readLayers(wasm, lib) {
  const layers = new Map();
  const read = wasm.dwg_read_file('in.dwg');
  if (read.error >= kCriticalError || !read.data) return layers;
  for (const layer of lib.dwg_getall_LAYER(read.data)) {
    const value = (field) => lib.dwg_dynapi_entity_value(layer, field).data;
    const handle = lib.dwg_object_get_handle_object(lib.dwg_obj_generic_to_object(layer)).value;
    const colour = value('color');
    const trueColour = colour && colour.method === 0xc2;
    layers.set(BigInt(handle).toString(16).toUpperCase(),
               {off: !!value('off'), colour: trueColour ? nearestAci(colour.rgb & 0xffffff) : null});
  }
  return layers;
}

// The DXF with each LAYER record's group 62 as the drawing has it: negative when the layer is off.
function mendLayers(dxfBytes, layers) {
  const text = Buffer.from(dxfBytes.buffer, dxfBytes.byteOffset, dxfBytes.length).toString('latin1');
  const tablesEnd = text.search(/\n\s*2\r?\n(BLOCKS|ENTITIES)\r?\n/);
  const head = text.slice(0, tablesEnd < 0 ? text.length : tablesEnd);
  const mended = head.replace(
      /(\n\s*0\r?\nLAYER\r?\n\s*5\r?\n)([0-9A-Fa-f]+)(\r?\n(?:(?!\s*0\r?\n)[^\n]*\n[^\n]*\n)*?\s*62\r?\n)(\s*)(-?\d+)/g,
      (all, start, handle, middle, pad, number) => {
        const layer = layers.get(handle.toUpperCase());
        if (!layer) return all;
        const colour = layer.colour ?? Math.abs(Number(number));
        return start + handle + middle + pad + String(layer.off ? -colour : colour);
      });
  if (mended === head) return dxfBytes;
  return Buffer.concat([Buffer.from(mended, 'latin1'), Buffer.from(dxfBytes.subarray(head.length))]);
}

// --- the program ---------------------------------------------------------------------------------

async function main() {
  const major = Number(process.versions.node.split('.')[0]);
  if (major < 20) fail(`the DWG reader needs Node.js 20 or newer, not ${process.versions.node}`);
  const path = process.argv[2];
  if (!path) fail('usage: node dwg_reader.mjs DRAWING.dwg');
  let input;
  try {
    input = fs.readFileSync(path);
  } catch (e) {
    fail(`cannot read ${path}: ${e.message}`);
  }
  let createModule, LibreDwg;
  try {
    ({default: createModule} = await import(new URL('wasm/libredwg-web.js', packageDir)));
    ({LibreDwg} = await import(new URL('dist/libredwg-web.js', packageDir)));
  } catch (e) {
    fail(`the npm package @mlightcad/libredwg-web is not installed beside the reader ` +
         `(${e.code ?? e.message}): run scripts/setup.sh`);
  }
  // Its warnings (bad UTF-8 in objects nobody reads, unknown classes) are not the user's business.
  const wasm = await createModule({print: () => {}, printErr: () => {}});
  const lib = LibreDwg.createByWasmInstance(wasm);
  let dxfBytes;
  try {
    wasm.FS.writeFile('in.dwg', input);
    const code = wasm.dwg_write_dxf('in.dwg', 'out.dxf');
    if (code >= kCriticalError) fail(`the drawing cannot be read: ${describeError(code)}`);
    dxfBytes = wasm.FS.readFile('out.dxf');
    wasm.FS.unlink('out.dxf');
  } catch (e) {
    // A WebAssembly trap leaves the instance unusable: nothing more is tried in it.
    fail(`LibreDWG failed on this drawing (${e.message ?? e})`);
  }
  // LibreDWG reads some drawings' class tables wrong (names of garbage, seen in a 2004 DWG): what
  // the drawing holds of those classes (a MESH, say) is then missing from the DXF.
  const classes = classNames(dxfBytes);
  const unreadable = classes.filter((name) => !/^[\x20-\x7e]+$/.test(name)).length;
  if (unreadable)
    warn(`LibreDWG could not read ${unreadable} of the drawing's ${classes.length} classes: ` +
         `what the drawing holds of those classes is not read`);
  try {
    dxfBytes = mendLayers(dxfBytes, readLayers(wasm, lib));
  } catch (e) {
    warn(`the layers' colours and on/off states may be wrong: LibreDWG failed (${e.message ?? e})`);
  }
  writeAll(3, dxfBytes);
}

main().then(() => process.exit(0), (e) => fail(`the DWG reader failed: ${e.message ?? e}`));
