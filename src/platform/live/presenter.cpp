#include "platform/live/presenter.h"

#include <SDL.h>

#include <cstring>
#include <vector>

#include "platform/dac.h"
#include "platform/messages.h"

Rect picture_rect(int out_w, int out_h, ScaleMode mode) {
  Rect r{0, 0, out_w, out_h};
  if (mode == ScaleMode::kStretch) return r;
  if (mode == ScaleMode::kInteger) {
    int k = out_w / 320 < out_h / 240 ? out_w / 320 : out_h / 240;
    if (k >= 1) {
      r.w = 320 * k;
      r.h = 240 * k;
      r.x = (out_w - r.w) / 2;
      r.y = (out_h - r.h) / 2;
      return r;
    }
    // Smaller than 320x240: fall back to the aspect-correct fit.
  }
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
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::strncmp(info.name, "opengl", 6) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!get_string) return false;
  const char* name = reinterpret_cast<const char*>(get_string(0x1F01 /* GL_RENDERER */));
  if (!name) return false;
  return std::strstr(name, "llvmpipe") || std::strstr(name, "softpipe") ||
         std::strstr(name, "Software Rasterizer");
}

}  // namespace

void Presenter::close() {
  if (scaled_texture_) SDL_DestroyTexture(static_cast<SDL_Texture*>(scaled_texture_));
  if (texture_) SDL_DestroyTexture(static_cast<SDL_Texture*>(texture_));
  if (renderer_) SDL_DestroyRenderer(static_cast<SDL_Renderer*>(renderer_));
  texture_ = renderer_ = scaled_texture_ = nullptr;
  scaled_w_ = scaled_h_ = 0;
}

bool Presenter::open(void* sdl_window, std::string* error) {
  auto* window = static_cast<SDL_Window*>(sdl_window);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (renderer && is_cpu_opengl(renderer)) {
    SDL_DestroyRenderer(renderer);
    renderer = nullptr;
    // Otherwise SDL would show the software renderer's surface through
    // OpenGL again.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    *error = std::string("cannot draw into the window (") + SDL_GetError() + ")";
    return false;
  }
  renderer_ = renderer;
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  renderer_name_ = info.name ? info.name : "?";
  scales_itself_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0 || renderer_name_ == "software";
  print_detail("renderer: %s (%s video driver)%s", renderer_name_.c_str(), SDL_GetCurrentVideoDriver(),
               scales_itself_ ? ", the picture scaled by Moonlark" : "");
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 320, 200);
  if (!texture) {
    *error = std::string("cannot draw into the window (") + SDL_GetError() + ")";
    return false;
  }
  texture_ = texture;
  return true;
}

void Presenter::present(const FrameImage& frame, ScaleMode mode) {
  uint32_t argb[256];
  for (int i = 0; i < 256; ++i) {
    uint32_t r = dac_to_rgb8(frame.dac[i * 3]);
    uint32_t g = dac_to_rgb8(frame.dac[i * 3 + 1]);
    uint32_t b = dac_to_rgb8(frame.dac[i * 3 + 2]);
    argb[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
  auto* renderer = static_cast<SDL_Renderer*>(renderer_);
  int out_w, out_h;
  SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
  Rect r = picture_rect(out_w, out_h, mode);
  if (scales_itself_ && r.w > 0 && r.h > 0) {
    present_scaled(frame, argb, r);
    return;
  }
  auto* texture = static_cast<SDL_Texture*>(texture_);
  void* pixels;
  int pitch;
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
    for (int y = 0; y < 200; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + y * pitch);
      const uint8_t* src = frame.pixels + y * 320;
      for (int x = 0; x < 320; ++x) row[x] = argb[src[x]];
    }
    SDL_UnlockTexture(texture);
  }
  SDL_Rect dst{r.x, r.y, r.w, r.h};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &dst);
  SDL_RenderPresent(renderer);
}

void Presenter::present_scaled(const FrameImage& frame, const uint32_t* argb, const Rect& r) {
  auto* renderer = static_cast<SDL_Renderer*>(renderer_);
  if (r.w != scaled_w_ || r.h != scaled_h_) {
    if (scaled_texture_) SDL_DestroyTexture(static_cast<SDL_Texture*>(scaled_texture_));
    scaled_texture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, r.w, r.h);
    scaled_w_ = r.w;
    scaled_h_ = r.h;
    // The source column of each output column changes only with the size.
    source_x_.resize(r.w);
    for (int x = 0; x < r.w; ++x) source_x_[x] = static_cast<int>(static_cast<int64_t>(x) * 320 / r.w);
  }
  auto* texture = static_cast<SDL_Texture*>(scaled_texture_);
  if (!texture) return;
  void* pixels;
  int pitch;
  if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
    // Nearest neighbour: each output row comes from one source row; rows that
    // repeat a source row are copied whole.
    int previous_sy = -1;
    uint8_t* previous_row = nullptr;
    for (int y = 0; y < r.h; ++y) {
      auto* row = static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitch;
      int sy = static_cast<int>(static_cast<int64_t>(y) * 200 / r.h);
      if (sy == previous_sy) {
        std::memcpy(row, previous_row, static_cast<size_t>(r.w) * 4);
      } else {
        auto* out = reinterpret_cast<uint32_t*>(row);
        const uint8_t* src = frame.pixels + sy * 320;
        for (int x = 0; x < r.w; ++x) out[x] = argb[src[source_x_[x]]];
        previous_sy = sy;
      }
      previous_row = row;
    }
    SDL_UnlockTexture(texture);
  }
  SDL_Rect dst{r.x, r.y, r.w, r.h};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &dst);
  SDL_RenderPresent(renderer);
}
