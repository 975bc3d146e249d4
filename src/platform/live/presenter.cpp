#include "platform/live/presenter.h"

#include <SDL.h>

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

void Presenter::close() {
  if (texture_) SDL_DestroyTexture(static_cast<SDL_Texture*>(texture_));
  if (renderer_) SDL_DestroyRenderer(static_cast<SDL_Renderer*>(renderer_));
  texture_ = renderer_ = nullptr;
}

bool Presenter::open(void* sdl_window, std::string* error) {
  auto* window = static_cast<SDL_Window*>(sdl_window);
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  if (!renderer) {
    *error = std::string("cannot draw into the window (") + SDL_GetError() + ")";
    return false;
  }
  renderer_ = renderer;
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
    uint32_t r = (frame.dac[i * 3] << 2) | (frame.dac[i * 3] >> 4);
    uint32_t g = (frame.dac[i * 3 + 1] << 2) | (frame.dac[i * 3 + 1] >> 4);
    uint32_t b = (frame.dac[i * 3 + 2] << 2) | (frame.dac[i * 3 + 2] >> 4);
    argb[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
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
  auto* renderer = static_cast<SDL_Renderer*>(renderer_);
  int out_w, out_h;
  SDL_GetRendererOutputSize(renderer, &out_w, &out_h);
  Rect r = picture_rect(out_w, out_h, mode);
  SDL_Rect dst{r.x, r.y, r.w, r.h};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &dst);
  SDL_RenderPresent(renderer);
}
