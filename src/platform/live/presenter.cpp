/*
 * Draws a frame or a view into the window through an SDL renderer, with the overlay on top. open()
 * must succeed first, as it picks the renderer and so the path present() takes: a software
 * renderer gets a picture already scaled on the CPU by present_scaled, others get a 320x200
 * texture that the renderer enlarges. A view that is not empty replaces the frame and goes through
 * present_view. Textures that depend on a size are kept between calls and rebuilt when it changes;
 * close() drops them all.
 */
#include "platform/live/presenter.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/dac.h"
#include "platform/messages.h"
#include "viewer/frame_blend.h"
#include "viewer/overlay_layout.h"

// Finds the whole number of output pixels per source column and row. Returns false, with *kx and
// *ky untouched, when the output is smaller than 320x200 either way.
bool integer_scales(int out_w, int out_h, int* kx, int* ky) {
  const int most_x = out_w / 320, most_y = out_h / 200;
  if (most_x < 1 || most_y < 1) return false;
  // The widest whole column width that fits, each row the whole number of
  // output rows nearest to 1.2 times it (4:3) that fits; where the rows
  // cannot be as tall as the columns are wide, the columns narrow too.
  int x = most_x, y = 1;
  // At 1920x1080 at most 6 columns and 5 rows fit: x = 6 gives y = 5, which is less than x, so x
  // drops to 5 and y = min(5, 6) = 5, a picture of 1600x1000. At 1280x1024, x = 4 gives y = 5 at
  // once. The test for x == 1 ends the loop.
  for (;; --x) {
    y = std::min(most_y, static_cast<int>(std::lround(1.2 * x)));
    if (y >= x || x == 1) break;
  }
  *kx = x;
  *ky = y < 1 ? 1 : y;
  return true;
}

// Places the picture in the output, centred unless stretched; what is left over becomes the black
// bars.
Rect picture_rect(int out_w, int out_h, ScaleMode mode) {
  Rect r{0, 0, out_w, out_h};
  if (mode == ScaleMode::kStretch) return r;
  if (mode == ScaleMode::kInteger) {
    int kx = 0, ky = 0;
    if (integer_scales(out_w, out_h, &kx, &ky)) {
      r.w = 320 * kx;
      r.h = 200 * ky;
      r.x = (out_w - r.w) / 2;
      r.y = (out_h - r.h) / 2;
      return r;
    }
    // Smaller than 320x200: fall back to the aspect-correct fit.
  }
  // Compares the shape with 4:3 by cross-multiplying, which needs no fractions, in 64 bits so that
  // the products cannot overflow. 1920x1080 gives 5760 > 4320, so the height decides: 1440x1080
  // with 240 columns free on each side.
  if (static_cast<int64_t>(out_w) * 3 > static_cast<int64_t>(out_h) * 4) {
    r.h = out_h;
    r.w = out_h * 4 / 3;
  } else {
    r.w = out_w;
    r.h = out_w * 3 / 4;
  }
  r.x = (out_w - r.w) / 2;
  r.y = (out_h - r.h) / 2;
  return r;
}

namespace {

// An OpenGL renderer drawn by Mesa's CPU rasterisers costs far more than
// SDL's own software renderer with the picture scaled by our code.
bool is_cpu_opengl(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  // Comparing six letters also catches the OpenGL ES renderers, whose names begin the same way.
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  // Looked up at run time, so the program needs no link to an OpenGL library. It relies on the
  // context that creating the renderer has just made current.
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!get_string) return false;
  const char* name = reinterpret_cast<const char*>(get_string(0x1F01 /* GL_RENDERER */));
  if (!name) return false;
  return std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") ||
         std::strstr(name, "Software Rasterizer");
}

}  // namespace

// Textures belong to their renderer and go before it; destroying the renderer first would free
// them and leave these pointers dangling. The pointers and sizes are cleared together, so a second
// call does nothing and a later open() starts with no size that seems to match.
void Presenter::close() {
  if (scaled_texture_) SDL_DestroyTexture(static_cast<SDL_Texture*>(scaled_texture_));
  if (texture_) SDL_DestroyTexture(static_cast<SDL_Texture*>(texture_));
  if (middle_texture_) SDL_DestroyTexture(static_cast<SDL_Texture*>(middle_texture_));
  middle_texture_ = nullptr;
  middle_w_ = middle_h_ = 0;
  if (view_texture_) SDL_DestroyTexture(static_cast<SDL_Texture*>(view_texture_));
  view_texture_ = nullptr;
  view_w_ = view_h_ = 0;
  if (renderer_) SDL_DestroyRenderer(static_cast<SDL_Renderer*>(renderer_));
  texture_ = renderer_ = scaled_texture_ = nullptr;
  scaled_w_ = scaled_h_ = 0;
}

bool Presenter::open(void* sdl_window, bool vsync, std::string* error) {
  auto* window = static_cast<SDL_Window*>(sdl_window);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  // Gives up OpenGL when it runs on the CPU and lets the software renderer below take its place.
  // The old renderer must go first, as a window can have one renderer at a time.
  if (renderer && is_cpu_opengl(renderer)) {
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    // Otherwise SDL would show the software renderer's surface through
    // OpenGL again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  // SDL may wait for the refresh on a renderer asked for without it (the
  // software renderer keeps the pace of the display's mode): off is said
  // once more, to the renderer itself.
  if (renderer && !vsync) SDL_RenderSetVSync(renderer, 0);
  if (!renderer) {
    *error = std::string("cannot draw into the window (") + SDL_GetError() + ")";
    return false;
  }
  // Stored before the texture is made, so that close() can still free the renderer if that step
  // fails.
  renderer_ = renderer;
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  renderer_name_ = info.name ? info.name : "?";
  // Decides the path in present(): when true, the CPU scales the picture and the renderer just
  // copies it.
  scales_itself_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || renderer_name_ == "software";
  // Taken from what the renderer reports, which may differ from what was asked for.
  vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  print_detail("renderer: %s (%s video driver)%s, %s", renderer_name_.c_str(), SDL_GetCurrentVideoDriver(),
               scales_itself_ ? ", the picture scaled by Moonlark" : "",
               vsync_ ? "each present waits for the display's refresh"
                      : "each frame presented as it is drawn (no vsync)");
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 320, 200);
  if (!texture) {
    *error = std::string("cannot draw into the window (") + SDL_GetError() + ")";
    return false;
  }
  texture_ = texture;
  return true;
}

void Presenter::output_size(int* w, int* h) const {
  // A failed query gives 0x0 rather than values never set.
  if (SDL_GetRendererOutputSize(static_cast<SDL_Renderer*>(renderer_), w, h) != 0) *w = *h = 0;
}

// Builds a texture for this one string and frees it again, so nothing is cached between frames. If
// the texture cannot be made, the text is left out.
void Presenter::draw_text(const std::string& text, int x, int y, int scale, uint8_t alpha) {
  if (text.empty()) return;
  auto* renderer = static_cast<SDL_Renderer*>(renderer_);
  int w, h;
  std::vector<uint32_t> pixels = letter_text(text, scale, &w, &h);
  SDL_Texture* t = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!t) return;
  SDL_UpdateTexture(t, nullptr, pixels.data(), w * 4);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  // Multiplies the alpha of each pixel: the white ink fades with the overlay and the clear pixels
  // stay clear.
  SDL_SetTextureAlphaMod(t, alpha);
  SDL_Rect dst{x, y, w, h};
  SDL_RenderCopy(renderer, t, nullptr, &dst);
  SDL_DestroyTexture(t);
}

void Presenter::draw_overlay(const OverlayView& overlay) {
  if (overlay.opacity <= 0) return;
  auto* renderer = static_cast<SDL_Renderer*>(renderer_);
  int out_w, out_h;
  output_size(&out_w, &out_h);
  const OverlayLayout l = layout_overlay(out_w, out_h, overlay);
  // Scales a part's own alpha by the overlay's opacity, so that all parts fade together: 0.6 at
  // opacity 0.4 gives 61 of 255. The opacity must not exceed 1, or the result would not fit in 8
  // bits.
  auto alpha = [&](double a) { return static_cast<uint8_t>(std::lround(255 * a * overlay.opacity)); };
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, alpha(0.6));
  SDL_Rect panel{l.panel.x, l.panel.y, l.panel.w, l.panel.h};
  SDL_RenderFillRect(renderer, &panel);
  SDL_SetRenderDrawColor(renderer, 90, 90, 90, alpha(1));
  SDL_Rect bar{l.bar.x, l.bar.y, l.bar.w, l.bar.h};
  SDL_RenderFillRect(renderer, &bar);
  SDL_SetRenderDrawColor(renderer, 235, 235, 235, alpha(1));
  // Drawn over the grey bar, from its left edge: a bar 400 wide at progress 0.25 gets 100 light
  // columns.
  SDL_Rect done{l.bar.x, l.bar.y, static_cast<int>(std::lround(l.bar.w * overlay.progress)), l.bar.h};
  SDL_RenderFillRect(renderer, &done);
  // The unplayed part's outline: a light line round the whole bar, with a
  // dark one outside it, shows the bar's end on any picture, light or dark.
  const int t = std::max(1, l.glyph_scale / 2);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, alpha(1));
  // Each pass draws a ring one pixel wide. With a glyph scale of 4, t is 2: the light rings lie 1
  // and 2 pixels outside the bar, these dark ones 3 and 4.
  for (int k = 1; k <= t; ++k) {
    SDL_Rect outer{l.bar.x - t - k, l.bar.y - t - k, l.bar.w + 2 * (t + k), l.bar.h + 2 * (t + k)};
    SDL_RenderDrawRect(renderer, &outer);
  }
  SDL_SetRenderDrawColor(renderer, 235, 235, 235, alpha(1));
  for (int k = 1; k <= t; ++k) {
    SDL_Rect inner{l.bar.x - k, l.bar.y - k, l.bar.w + 2 * k, l.bar.h + 2 * k};
    SDL_RenderDrawRect(renderer, &inner);
  }
  SDL_SetRenderDrawColor(renderer, 255, 190, 60, alpha(1));
  // Marks are fractions of the bar's width, like the progress, and stick out above and below it by
  // mark_reach.
  for (double m : overlay.marks) {
    SDL_Rect mark{l.bar.x + static_cast<int>(std::lround(l.bar.w * m)), l.bar.y - l.mark_reach,
                  std::max(1, l.glyph_scale), l.bar.h + 2 * l.mark_reach};
    SDL_RenderFillRect(renderer, &mark);
  }
  for (const OverlayText& text : l.texts) draw_text(text.text, text.box.x, text.box.y, l.glyph_scale, alpha(1));
  if (!l.key_texts.empty()) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, alpha(0.7));
    SDL_Rect keys{l.keys_panel.x, l.keys_panel.y, l.keys_panel.w, l.keys_panel.h};
    SDL_RenderFillRect(renderer, &keys);
    for (const OverlayText& text : l.key_texts)
      draw_text(text.text, text.box.x, text.box.y, l.glyph_scale, alpha(1));
  }
  // The blend mode is part of the renderer's state and would otherwise carry over to later
  // drawing.
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
}

// Shows the view at 4:3 whatever scale mode the window is in, and does the whole present itself,
// overlay included.
void Presenter::present_view(const ViewImage& view, const OverlayView* overlay) {
  auto* renderer = static_cast<SDL_Renderer*>(renderer_);
  int out_w, out_h;
  SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
  const Rect r = picture_rect(out_w, out_h, ScaleMode::kAspect);
  // Views can change size from call to call; the texture is remade just then and otherwise
  // refilled.
  if (view.width != view_w_ || view.height != view_h_) {
    if (view_texture_) SDL_DestroyTexture(static_cast<SDL_Texture*>(view_texture_));
    view_texture_ =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, view.width, view.height);
    if (view_texture_) SDL_SetTextureScaleMode(static_cast<SDL_Texture*>(view_texture_), SDL_ScaleModeLinear);
    view_w_ = view.width;
    view_h_ = view.height;
  }
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  // The back buffer's content is undefined after a present, so the bars beside the picture must be
  // painted every time.
  SDL_RenderClear(renderer);
  if (auto* texture = static_cast<SDL_Texture*>(view_texture_)) {
    // The rows are packed with no padding, three bytes a pixel.
    SDL_UpdateTexture(texture, nullptr, view.rgb.data(), view.width * 3);
    SDL_Rect dst{r.x, r.y, r.w, r.h};
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
  }
  if (overlay) draw_overlay(*overlay);
  SDL_RenderPresent(renderer);
}

namespace {

// Converts the 256 colours once per frame, so that each pixel afterwards costs a single lookup.
// The colours lie in the DAC as three bytes each, red first.
void palette_argb(const FrameImage& frame, uint32_t* argb) {
  for (int i = 0; i < 256; ++i) {
    uint32_t r = dac_to_rgb8(frame.dac[i * 3]);
    uint32_t g = dac_to_rgb8(frame.dac[i * 3 + 1]);
    uint32_t b = dac_to_rgb8(frame.dac[i * 3 + 2]);
    argb[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
}

}  // namespace

void Presenter::present(const FrameImage& frame, ScaleMode mode, const OverlayView* overlay, const ViewImage* view,
                        const FrameImage* older, double weight) {
  // An empty view falls through to the frame.
  if (view && !view->empty() && view->width > 0 && view->height > 0) {
    present_view(*view, overlay);
    return;
  }
  uint32_t argb[256], older_argb[256];
  palette_argb(frame, argb);
  // From a weight of 1.0 up, the older frame has no part in the picture and the mixing is skipped.
  const bool blending = older && weight < 1.0;
  if (blending) palette_argb(*older, older_argb);
  // Points at arrays on this stack frame, so it must not outlive the call. Without blending
  // older_argb is never filled, which is why the scaled path then gets a null pointer instead.
  const Blend blend{older, older_argb, weight};
  auto* renderer = static_cast<SDL_Renderer*>(renderer_);
  int out_w, out_h;
  SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
  Rect r = picture_rect(out_w, out_h, mode);
  if (scales_itself_ && r.w > 0 && r.h > 0) {
    present_scaled(frame, argb, r, blending ? &blend : nullptr);
    if (overlay) draw_overlay(*overlay);
    SDL_RenderPresent(renderer);
    return;
  }
  auto* texture = static_cast<SDL_Texture*>(texture_);
  void* pixels;
  int pitch;
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
    for (int y = 0; y < 200; ++y) {
      // The pitch is in bytes and may be more than 320 * 4, so rows are found by byte address.
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
      const uint8_t* src = frame.pixels + y * 320;
      for (int x = 0; x < 320; ++x) row[x] = argb[src[x]];
      if (blending) {
        uint32_t before[320];
        const uint8_t* old = older->pixels + y * 320;
        for (int x = 0; x < 320; ++x) before[x] = older_argb[old[x]];
        // The row is both an input and the output: the newer pixels are mixed with the older ones
        // in place.
        mix_argb(row, before, row, 320, weight);
      }
    }
    SDL_UnlockTexture(texture);
  }
  SDL_Rect dst{r.x, r.y, r.w, r.h};
  SDL_Texture* source = texture;
  if (filter_ == ScaleFilter::kSharp) {
    // Nearest-neighbour to the largest whole multiple, then linear to the
    // final size: two textures, the second drawn with linear filtering.
    int w = 320 * whole_multiple(320, r.w), h = 200 * whole_multiple(200, r.h);
    // For a 1440x1080 picture the middle texture is 1280x1000 (4 and 5 times), and the last copy
    // stretches that to the final size.
    if (w != middle_w_ || h != middle_h_) {
      if (middle_texture_) SDL_DestroyTexture(static_cast<SDL_Texture*>(middle_texture_));
      middle_texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
      if (middle_texture_) SDL_SetTextureScaleMode(static_cast<SDL_Texture*>(middle_texture_), SDL_ScaleModeLinear);
      middle_w_ = w;
      middle_h_ = h;
    }
    // If the middle texture or its use as a target fails, source stays the 320x200 texture and the
    // picture is still drawn.
    if (middle_texture_ && SDL_SetRenderTarget(renderer, static_cast<SDL_Texture*>(middle_texture_)) == 0) {
      SDL_RenderCopy(renderer, texture, nullptr, nullptr);
      // Drawing must return to the window before the clear below, which would otherwise wipe the
      // middle texture.
      SDL_SetRenderTarget(renderer, nullptr);
      source = static_cast<SDL_Texture*>(middle_texture_);
    }
  }
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, source, nullptr, &dst);
  if (overlay) draw_overlay(*overlay);
  SDL_RenderPresent(renderer);
}

// Scales on the CPU into a texture of exactly the picture's size, so the renderer's copy is one to
// one. It leaves the overlay and SDL_RenderPresent to present(), as the overlay must go on top
// first.
void Presenter::present_scaled(const FrameImage& frame, const uint32_t* argb, const Rect& r, const Blend* blend) {
  auto* renderer = static_cast<SDL_Renderer*>(renderer_);
  // The filter counts as well as the size, since the sample tables depend on both.
  if (r.w != scaled_w_ || r.h != scaled_h_ || filter_ != scaled_filter_) {
    if (scaled_texture_) SDL_DestroyTexture(static_cast<SDL_Texture*>(scaled_texture_));
    scaled_texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, r.w, r.h);
    scaled_w_ = r.w;
    scaled_h_ = r.h;
    scaled_filter_ = filter_;
    // Where each output column and row samples changes only with the size.
    xs_ = axis_samples(320, r.w, filter_);
    ys_ = axis_samples(200, r.h, filter_);
  }
  auto* texture = static_cast<SDL_Texture*>(scaled_texture_);
  if (!texture) return;
  void* pixels;
  int pitch;
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
    scale_picture(frame.pixels, argb, xs_, ys_, static_cast<uint8_t*>(pixels), pitch, &rows_);
    if (blend) {
      // The older frame scaled the same way, then mixed in row by row.
      blend_rows_.resize(static_cast<size_t>(r.w) * r.h);
      // Using the same sample tables makes the two pictures match pixel for pixel. This buffer is
      // packed at r.w * 4 bytes a row, while the locked texture has its own pitch, so the two are
      // stepped separately below.
      scale_picture(blend->older->pixels, blend->argb, xs_, ys_, reinterpret_cast<uint8_t*>(blend_rows_.data()),
                    r.w * 4, &rows_);
      for (int y = 0; y < r.h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
        mix_argb(row, blend_rows_.data() + static_cast<size_t>(y) * r.w, row, r.w, blend->weight);
      }
    }
    SDL_UnlockTexture(texture);
  }
  SDL_Rect dst{r.x, r.y, r.w, r.h};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &dst);
}
