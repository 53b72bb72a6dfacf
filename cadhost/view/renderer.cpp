// The renderer's OpenGL side: three small programs (faces, lines and points, the axis triad), the
// geometry in chunks of vertex buffers with a texture buffer of styles each (a face's colour and
// edge flags are read by its primitive number, so no vertex carries them).
#define GL_GLEXT_PROTOTYPES 1
#include "cadhost/view/renderer.h"

#include "cadhost/view/gl_driver.h"

#include <algorithm>
#include <array>

#include <GL/glcorearb.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace cadview {
namespace {

// Draws a scene with OpenGL 3.3: the constructor links the programs, setScene moves the geometry
// into GPU buffers, and draw paints faces, then lines and points, then the selected entities again
// striped, then the axis triad. Each primitive's colour and flags come from a texture buffer,
// found by adding the uniform base to the primitive's number within the draw call. The GL context
// must be current for construction, for each call and for destruction. draw paints into whatever
// framebuffer is bound, so an OffscreenTarget is bound before it and read after it.
constexpr glm::vec3 kBackground{0.13f, 0.14f, 0.16f};
// The selection: stripes of two colours far apart, so that whatever an entity's own colour one of
// them stands out on it.
constexpr glm::vec3 kHighlight{0.25f, 0.6f, 1.0f};
constexpr glm::vec3 kHighlightOther{1.0f, 0.85f, 0.2f};
// Mixed in at 65 % where a style has flag 16, and only while bit 1 of mode is set, which draw does
// for exportPreview.
constexpr glm::vec3 kMark{1.0f, 0.55f, 0.1f};

// The vertices are not indexed and each draw starts at a multiple of three, so gl_VertexID % 3
// tells a triangle's corners apart. Interpolated, corner becomes the barycentric position that the
// fragment shader finds edges with.
const char* const kFaceVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
uniform mat4 modelView;
uniform mat4 projection;
out vec3 eyePosition;
out vec3 corner;
void main() {
  vec4 eye = modelView * vec4(position, 1.0);
  eyePosition = eye.xyz;
  int k = gl_VertexID % 3;
  corner = vec3(k == 0, k == 1, k == 2);
  gl_Position = projection * eye;
}
)";

// Shared by faces, lines and points: the style of primitive base + gl_PrimitiveID (red, green,
// blue, flags).
const char* const kStyleFunctions = R"(
uniform usamplerBuffer styles;
uniform int base;
uniform int mode;  // 1: what the export takes, 2: highlight
uniform vec3 background;
uniform vec3 highlight;
uniform vec3 highlightOther;
uniform vec3 mark;
uvec4 styleOf() { return texelFetch(styles, base + gl_PrimitiveID); }
vec3 colourOf(uvec4 s) { return vec3(s.rgb) / 255.0; }
vec3 finish(vec3 c, uint flags) {
  if ((mode & 1) != 0) {
    if ((flags & 16u) != 0u) c = mix(c, mark, 0.65);
    else if ((flags & 8u) == 0u) c = mix(background, c, 0.22);
  }
  if ((mode & 2) != 0) {
    // Diagonal stripes 4 pixels wide: on a line they read as dashes.
    bool first = mod(floor((gl_FragCoord.x + gl_FragCoord.y) / 4.0), 2.0) < 1.0;
    c = mix(c, first ? highlight : highlightOther, 0.8);
  }
  return c;
}
)";

// Has no #version line and uses styleOf and finish, so it must be compiled after kStyledHeader and
// kStyleFunctions. Flags 1, 2 and 4 hide edges AB, BC and CA. The normal comes from screen
// derivatives of the eye position, so no normals are stored, and abs() lights both sides of a face
// alike. A triangle 12 pixels across changes corner by about 0.083 a pixel, giving an edge
// strength of (0.125 - 0.083) * 16, about 0.67.
const char* const kFaceFragment = R"(
in vec3 eyePosition;
in vec3 corner;
out vec4 fragColour;
void main() {
  uvec4 s = styleOf();
  uint flags = s.a;
  vec3 colour = colourOf(s);
  if ((flags & 32u) != 0u) {  // flat: text, drawn in its own colour
    fragColour = vec4(finish(colour, flags), 1.0);
    return;
  }
  vec3 n = normalize(cross(dFdx(eyePosition), dFdy(eyePosition)));
  // Over the viewer's shoulder, so faces turned differently get different brightness.
  vec3 light = normalize(vec3(0.35, 0.55, 0.76));
  vec3 shaded = colour * (0.28 + 0.72 * abs(dot(n, light)));
  // Within half a pixel of a visible edge: the edge colour, so that an edge two faces share is
  // one pixel wide, not two. Edge AB lies where corner.z is 0.
  vec3 perPixel = fwidth(corner);
  vec3 near = 1.0 - smoothstep(0.25 * perPixel, 0.75 * perPixel, corner);
  float edge = 0.0;
  if ((flags & 1u) == 0u) edge = max(edge, near.z);
  if ((flags & 2u) == 0u) edge = max(edge, near.x);
  if ((flags & 4u) == 0u) edge = max(edge, near.y);
  // Faces under about 16 pixels across show their edges fainter, and under 8 only their shading:
  // a dense mesh keeps its shape instead of turning into a net of edge colour.
  float across = max(perPixel.x, max(perPixel.y, perPixel.z));
  edge *= clamp((0.125 - across) * 16.0, 0.0, 1.0);
  vec3 edgeColour = colour * 0.45;
  fragColour = vec4(finish(mix(shaded, edgeColour, edge), flags), 1.0);
}
)";

// Serves segments and points alike. gl_PointSize takes effect only because draw enables
// GL_PROGRAM_POINT_SIZE.
const char* const kLineVertex = R"(#version 330 core
layout(location = 0) in vec3 position;
uniform mat4 modelView;
uniform mat4 projection;
uniform float pointSize;
void main() {
  gl_Position = projection * (modelView * vec4(position, 1.0));
  gl_PointSize = pointSize;
}
)";

const char* const kLineFragment = R"(
out vec4 fragColour;
void main() {
  uvec4 s = styleOf();
  fragColour = vec4(finish(colourOf(s), s.a), 1.0);
}
)";

// Positions are already in clip space: drawTriad does the rotation on the CPU and places the triad
// through the viewport.
const char* const kTriadVertex = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec3 colour;
out vec3 lineColour;
void main() {
  gl_Position = vec4(position, 0.0, 1.0);
  lineColour = colour;
}
)";

const char* const kTriadFragment = R"(#version 330 core
in vec3 lineColour;
out vec4 fragColour;
void main() { fragColour = vec4(lineColour, 1.0); }
)";

// GL joins the sources in the order given into one shader text. On failure the shader is deleted
// and the compiler's log goes into the GlError.
GLuint compile(GLenum type, std::initializer_list<const char*> sources) {
  const GLuint shader = glCreateShader(type);
  std::vector<const char*> parts(sources);
  glShaderSource(shader, static_cast<GLsizei>(parts.size()), parts.data(), nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    glDeleteShader(shader);
    throw GlError(std::string("view: a shader did not compile: ") + log);
  }
  return shader;
}

GLuint link(std::initializer_list<const char*> vertex,
            std::initializer_list<const char*> fragment) {
  const GLuint v = compile(GL_VERTEX_SHADER, vertex);
  const GLuint f = compile(GL_FRAGMENT_SHADER, fragment);
  const GLuint program = glCreateProgram();
  glAttachShader(program, v);
  glAttachShader(program, f);
  glLinkProgram(program);
  // While attached, the shaders are only marked for deletion; they go when the program is deleted,
  // so nobody else has to keep their names.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    glDeleteProgram(program);
    throw GlError(std::string("view: the shaders did not link: ") + log);
  }
  return program;
}

// GLSL wants #version before anything else and functions declared before use, hence the order
// header, style functions, main shader in the constructor.
constexpr const char* kStyledHeader = "#version 330 core\n";

struct Chunk {
  GLuint vao = 0, vertices = 0, styles = 0, styleTexture = 0;
  // first counts over the whole batch, not within the chunk; drawRange subtracts it to get
  // positions in the chunk's own buffers.
  uint32_t first = 0, count = 0;  // primitives
};

// Primitives of one kind: chunks small enough for a texture buffer each.
struct Batch {
  std::vector<Chunk> chunks;
  // Sets both the floats per primitive in upload and the GL primitive type in drawRange: 3 for
  // triangles, 2 for lines, 1 for points.
  int vertsPer = 3;
};

}  // namespace

// Owns the GL names, so it must be destroyed with their context current. Names still zero are
// ignored by the delete calls, so a partly set up Gpu can be destroyed as well.
struct Renderer::Gpu {
  GLuint faces = 0, lines = 0, triad = 0;
  GLuint triadVao = 0, triadBuffer = 0;
  // The smallest texture buffer size OpenGL 3.3 allows a driver to have; the constructor raises it
  // to what the driver reports.
  GLint maxTexels = 65536;
  Batch triangles{{}, 3}, segments{{}, 2}, points{{}, 1};
  Batch coarseTriangles{{}, 3};

  ~Gpu() {
    for (Batch* b : {&triangles, &segments, &points, &coarseTriangles}) release(*b);
    glDeleteProgram(faces);
    glDeleteProgram(lines);
    glDeleteProgram(triad);
    glDeleteVertexArrays(1, &triadVao);
    glDeleteBuffers(1, &triadBuffer);
  }
  static void release(Batch& b) {
    for (Chunk& c : b.chunks) {
      glDeleteVertexArrays(1, &c.vao);
      glDeleteBuffers(1, &c.vertices);
      glDeleteBuffers(1, &c.styles);
      glDeleteTextures(1, &c.styleTexture);
    }
    // Clearing the list keeps a second release from deleting names that GL may have handed out
    // again.
    b.chunks.clear();
  }

  // Replaces the batch's contents and returns the bytes put on the GPU. coords holds vertsPer * 3
  // floats for each primitive, and styles must hold kStyleBytes for each in the same order.
  size_t upload(Batch& batch, const std::vector<float>& coords,
                const std::vector<uint8_t>& styles) {
    // Freed before the new buffers are made, so the old and new geometry of a batch do not need
    // GPU memory together.
    release(batch);
    const size_t floatsPer = size_t(batch.vertsPer) * 3;
    const size_t count = coords.size() / floatsPer;
    // A primitive takes one texel, so the texture buffer limit bounds a chunk. With a limit of
    // 65536, 150000 triangles make chunks of 65536, 65536 and 18928. The cap of 4194304 keeps a
    // triangle chunk's vertices to 150994944 bytes on drivers that allow more.
    const size_t perChunk = std::min<size_t>(size_t(maxTexels), size_t(1) << 22);
    size_t bytes = 0;
    for (size_t first = 0; first < count; first += perChunk) {
      Chunk c;
      c.first = static_cast<uint32_t>(first);
      c.count = static_cast<uint32_t>(std::min(perChunk, count - first));
      glGenVertexArrays(1, &c.vao);
      // Bound before the attribute calls because the vertex array records them, along with the
      // buffer bound to GL_ARRAY_BUFFER at that moment. Drawing then needs only the vertex array.
      glBindVertexArray(c.vao);
      glGenBuffers(1, &c.vertices);
      glBindBuffer(GL_ARRAY_BUFFER, c.vertices);
      const size_t vertexBytes = size_t(c.count) * floatsPer * sizeof(float);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes),
                   coords.data() + first * floatsPer, GL_STATIC_DRAW);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
      glGenBuffers(1, &c.styles);
      glBindBuffer(GL_TEXTURE_BUFFER, c.styles);
      glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(size_t(c.count) * kStyleBytes),
                   styles.data() + first * kStyleBytes, GL_STATIC_DRAW);
      glGenTextures(1, &c.styleTexture);
      glBindTexture(GL_TEXTURE_BUFFER, c.styleTexture);
      // One texel is four unsigned bytes, read unconverted through the usamplerBuffer, so
      // kStyleBytes has to be 4.
      glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA8UI, c.styles);
      bytes += vertexBytes + size_t(c.count) * kStyleBytes;
      // Stored before the error check below, so that the names are still released with the batch
      // when it throws.
      batch.chunks.push_back(c);
    }
    glBindVertexArray(0);
    if (glGetError() == GL_OUT_OF_MEMORY) throw GlError("view: out of GPU memory for the drawing");
    return bytes;
  }
};

// If a step throws, m_gpu is already built and its destructor deletes what was made so far.
Renderer::Renderer() : m_gpu(std::make_unique<Gpu>()) {
  keepGlDriverLoaded();
  Gpu& g = *m_gpu;
  g.faces = link({kFaceVertex}, {kStyledHeader, kStyleFunctions, kFaceFragment});
  g.lines = link({kLineVertex}, {kStyledHeader, kStyleFunctions, kLineFragment});
  g.triad = link({kTriadVertex}, {kTriadFragment});
  glGetIntegerv(GL_MAX_TEXTURE_BUFFER_SIZE, &g.maxTexels);
  g.maxTexels = std::max<GLint>(g.maxTexels, 65536);

  glGenVertexArrays(1, &g.triadVao);
  glBindVertexArray(g.triadVao);
  glGenBuffers(1, &g.triadBuffer);
  glBindBuffer(GL_ARRAY_BUFFER, g.triadBuffer);
  glEnableVertexAttribArray(0);
  // Five floats a vertex: x and y, then red, green and blue starting 8 bytes in. The buffer is
  // still empty; drawTriad fills it for each picture.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float),
                        reinterpret_cast<const void*>(2 * sizeof(float)));
  glBindVertexArray(0);
  if (const GLenum e = glGetError(); e != GL_NO_ERROR)
    throw GlError("view: OpenGL error " + std::to_string(e) + " while setting up");
}

Renderer::~Renderer() = default;

void Renderer::waitForFrame() { glFinish(); }

std::string Renderer::rendererName() {
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // glGetString returns null on failure, and a std::string must not be built from null.
  return name ? name : "";
}

void Renderer::setScene(Scene scene) {
  Gpu& g = *m_gpu;
  // Assigned, not added, so the total starts again with each scene. The three lines below add to
  // it.
  m_gpuBytes = g.upload(g.triangles, scene.full.triangles, scene.full.triangleStyles);
  m_gpuBytes += g.upload(g.segments, scene.full.segments, scene.full.segmentStyles);
  m_gpuBytes += g.upload(g.points, scene.full.points, scene.full.pointStyles);
  m_gpuBytes += g.upload(g.coarseTriangles, scene.coarse.triangles, scene.coarse.triangleStyles);
  // The geometry is on the GPU by now and the copy in memory is dropped. What stays in m_scene
  // serves draw: the bounds, the origin and the ranges of each entity.
  scene.full.clear();
  scene.coarse.clear();
  m_scene = std::move(scene);
}

namespace {

void setMatrix(GLuint program, const char* name, const glm::dmat4& m) {
  // Matrices stay in double until here and are narrowed to float just for GL. glUniform calls act
  // on the program in use, so glUseProgram has to come first.
  const glm::mat4 f(m);
  glUniformMatrix4fv(glGetUniformLocation(program, name), 1, GL_FALSE, glm::value_ptr(f));
}

void setStyleUniforms(GLuint program, int mode) {
  // The sampler reads texture unit 0, the one drawRange binds each chunk's styles to.
  glUniform1i(glGetUniformLocation(program, "styles"), 0);
  glUniform1i(glGetUniformLocation(program, "mode"), mode);
  glUniform3fv(glGetUniformLocation(program, "background"), 1, glm::value_ptr(kBackground));
  glUniform3fv(glGetUniformLocation(program, "highlight"), 1, glm::value_ptr(kHighlight));
  glUniform3fv(glGetUniformLocation(program, "highlightOther"), 1, glm::value_ptr(kHighlightOther));
  glUniform3fv(glGetUniformLocation(program, "mark"), 1, glm::value_ptr(kMark));
}

GLenum primitiveOf(int vertsPer) {
  return vertsPer == 3 ? GL_TRIANGLES : vertsPer == 2 ? GL_LINES : GL_POINTS;
}

// Draws primitives [first, first + count) of the batch, chunk by chunk.
void drawRange(GLuint program, const Batch& batch, uint32_t first, uint32_t count) {
  const GLint base = glGetUniformLocation(program, "base");
  for (const Chunk& c : batch.chunks) {
    // Cuts the range to this chunk. With chunks of 65536, a range of 1000 from 65000 draws 536
    // primitives from the first chunk and 464 from the second.
    const uint32_t from = std::max(first, c.first);
    const uint32_t to = std::min(first + count, c.first + c.count);
    if (from >= to) continue;
    glBindVertexArray(c.vao);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_BUFFER, c.styleTexture);
    // gl_PrimitiveID restarts at 0 with each draw call, even one starting in mid-buffer. Without
    // base, a partial range would take the styles of the chunk's first primitives.
    glUniform1i(base, static_cast<GLint>(from - c.first));
    glDrawArrays(primitiveOf(batch.vertsPer), static_cast<GLint>((from - c.first) * batch.vertsPer),
                 static_cast<GLsizei>((to - from) * batch.vertsPer));
  }
}

void drawAll(GLuint program, const Batch& batch) {
  if (batch.chunks.empty()) return;
  const Chunk& last = batch.chunks.back();
  // Chunks are in order and without gaps, so the end of the last one is the batch's total.
  drawRange(program, batch, 0, last.first + last.count);
}

// Adjacent ranges joined, so that a selection of everything is one draw, not one an entity.
std::vector<Range> merged(std::vector<Range> ranges) {
  // Joins neighbours in the order given and does not sort: {0, 10}, {10, 5}, {20, 3} become {0,
  // 15}, {20, 3}. Ranges out of order are still drawn correctly, just in more calls.
  std::vector<Range> out;
  for (const Range& r : ranges) {
    if (r.count == 0) continue;
    if (!out.empty() && out.back().first + out.back().count == r.first)
      out.back().count += r.count;
    else
      out.push_back(r);
  }
  return out;
}

void drawTriad(GLuint program, GLuint vao, GLuint buffer, const glm::dmat4& view, int height) {
  // A square in the lower left corner, a sixth of the height but kept within 32 to 96 pixels: a
  // height of 768 gives 96, 300 gives 50 and 90 gives 32.
  const int size = std::min(96, std::max(32, height / 6));
  glViewport(0, 0, size, size);
  glDisable(GL_DEPTH_TEST);
  std::vector<float> v;
  auto line = [&](glm::vec2 a, glm::vec2 b, glm::vec3 c) {
    v.insert(v.end(), {a.x, a.y, c.r, c.g, c.b, b.x, b.y, c.r, c.g, c.b});
  };
  const glm::vec3 colours[3] = {{1, 0.3f, 0.3f}, {0.3f, 1, 0.3f}, {0.4f, 0.6f, 1}};
  for (int axis = 0; axis < 3; ++axis) {
    glm::dvec4 d(0);
    d[axis] = 1;
    const glm::dvec4 e = view * d;  // the axis in eye coordinates (no translation: w = 0)
    // Dropping z projects the axis straight onto the screen, so one pointing at the viewer shrinks
    // to a dot.
    const glm::vec2 tip{float(e.x) * 0.62f, float(e.y) * 0.62f};
    const glm::vec3 c = colours[axis];
    line({0, 0}, tip, c);
    // The axis letter beside its tip, in strokes.
    const glm::vec2 at = tip * 1.38f;
    // The letter's centre is at most 0.62 * 1.38, about 0.86, from the middle. With strokes of
    // 0.11 it ends near 0.97, still inside the viewport, provided the view matrix does not scale.
    const float s = 0.11f;
    if (axis == 0) {
      line(at + glm::vec2{-s, -s}, at + glm::vec2{s, s}, c);
      line(at + glm::vec2{-s, s}, at + glm::vec2{s, -s}, c);
    } else if (axis == 1) {
      line(at + glm::vec2{-s, s}, at, c);
      line(at + glm::vec2{s, s}, at, c);
      line(at, at + glm::vec2{0, -s}, c);
    } else {
      line(at + glm::vec2{-s, s}, at + glm::vec2{s, s}, c);
      line(at + glm::vec2{s, s}, at + glm::vec2{-s, -s}, c);
      line(at + glm::vec2{-s, -s}, at + glm::vec2{s, -s}, c);
    }
  }
  glUseProgram(program);
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(),
               GL_STREAM_DRAW);
  // Five floats a vertex. Three axes and eight letter strokes make 11 lines, so 22 vertices.
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(v.size() / 5));
  glBindVertexArray(0);
}

}  // namespace

void Renderer::draw(const ViewState& view, int width, int height, const DrawOptions& options) {
  Gpu& g = *m_gpu;
  glViewport(0, 0, width, height);
  glClearColor(kBackground.r, kBackground.g, kBackground.b, 1);
  glClearDepth(1);
  glEnable(GL_DEPTH_TEST);
  // LEQUAL, not LESS: selected primitives are drawn a second time at the same depth and would
  // otherwise fail against themselves.
  glDepthFunc(GL_LEQUAL);
  // Faces must show from both sides, whichever way their corners run.
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const double aspect = height > 0 ? double(width) / height : 1;
  // An empty scene has no bounds; a small box round the origin still gives a usable projection for
  // the background and the triad.
  const cadrt::Extents box =
      m_scene.bounds ? *m_scene.bounds : cadrt::Extents{{-1, -1, -1}, {1, 1, 1}};
  const Projection p = projectionOf(view, aspect, box, m_scene.origin);

  const int mode = options.exportPreview ? 1 : 0;

  // Faces pushed back a little, so that lines and edges lying on them win the depth test.
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Affects filled triangles and not lines or points. It stays on through the highlight pass, so
  // that selected faces land on exactly the depth they had the first time.
  glPolygonOffset(1, 1);
  glUseProgram(g.faces);
  setMatrix(g.faces, "modelView", p.view);
  setMatrix(g.faces, "projection", p.projection);
  setStyleUniforms(g.faces, mode);
  // The coarse mesh stands in while the view moves, if the scene has one; otherwise the full
  // triangles are drawn even then.
  const bool coarse = options.moving && !g.coarseTriangles.chunks.empty();
  drawAll(g.faces, coarse ? g.coarseTriangles : g.triangles);

  glUseProgram(g.lines);
  setMatrix(g.lines, "modelView", p.view);
  setMatrix(g.lines, "projection", p.projection);
  setStyleUniforms(g.lines, mode);
  glEnable(GL_PROGRAM_POINT_SIZE);
  glUniform1f(glGetUniformLocation(g.lines, "pointSize"), 3.0f);
  drawAll(g.lines, g.segments);
  drawAll(g.lines, g.points);

  if (!options.selected.empty()) {
    std::vector<Range> tris, segs, pts;
    for (const uint32_t e : options.selected) {
      tris.push_back(m_scene.trianglesOf(e));
      segs.push_back(m_scene.segmentsOf(e));
      pts.push_back(m_scene.pointsOf(e));
    }
    glUseProgram(g.faces);
    // Only the mode changes: a program keeps its uniforms, so the matrices set above still hold.
    // With exportPreview the value is 3 and both effects apply.
    setStyleUniforms(g.faces, mode | 2);
    // The ranges count triangles of the full mesh and do not fit the coarse one, so faces go
    // without highlight while it is shown. Segments and points have no coarse form and are
    // highlighted as usual.
    if (!coarse)
      for (const Range& r : merged(tris)) drawRange(g.faces, g.triangles, r.first, r.count);
    glUseProgram(g.lines);
    setStyleUniforms(g.lines, mode | 2);
    for (const Range& r : merged(segs)) drawRange(g.lines, g.segments, r.first, r.count);
    for (const Range& r : merged(pts)) drawRange(g.lines, g.points, r.first, r.count);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindVertexArray(0);

  if (options.axisTriad) drawTriad(g.triad, g.triadVao, g.triadBuffer, p.view, height);
  // drawTriad shrinks the viewport and turns the depth test off; both are put back for whatever
  // draws next.
  glViewport(0, 0, width, height);
  glEnable(GL_DEPTH_TEST);
}

// Leaves the new framebuffer bound. Colour and depth are renderbuffers, which suffice because the
// picture is read back with glReadPixels and not sampled by a shader.
OffscreenTarget::OffscreenTarget(int width, int height) : m_width(width), m_height(height) {
  glGenFramebuffers(1, &m_fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  glGenRenderbuffers(1, &m_colour);
  glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
  glGenRenderbuffers(1, &m_depth);
  glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    throw GlError("view: no framebuffer of " + std::to_string(width) + " x " +
                  std::to_string(height) + " pixels");
}

// The deletes reach the current context, so it must be the one the target was made in.
OffscreenTarget::~OffscreenTarget() {
  glDeleteFramebuffers(1, &m_fbo);
  glDeleteRenderbuffers(1, &m_colour);
  glDeleteRenderbuffers(1, &m_depth);
}

void OffscreenTarget::bind() { glBindFramebuffer(GL_FRAMEBUFFER, m_fbo); }

std::vector<uint8_t> OffscreenTarget::readPixels() {
  // glReadPixels reads the bound framebuffer, which may have changed since the drawing.
  bind();
  std::vector<uint8_t> bottomUp(size_t(m_width) * m_height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  std::vector<uint8_t> topDown(bottomUp.size());
  const size_t row = size_t(m_width) * 4;
  // GL returns the bottom row first and callers expect the top one first. With a height of 3,
  // output row 0 comes from row 2.
  for (int y = 0; y < m_height; ++y)
    std::copy_n(bottomUp.data() + size_t(m_height - 1 - y) * row, row,
                topDown.data() + size_t(y) * row);
  return topDown;
}

}  // namespace cadview
