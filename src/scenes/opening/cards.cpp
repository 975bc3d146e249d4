#include "scenes/opening/cards.h"

#include <cmath>

#include "frame/frame_services.h"
#include "frame/shared.h"
#include "platform/platform.h"

namespace {

constexpr int32_t kCardStarts[3] = {0, 296, 592};
constexpr int32_t kFadeTicks = 128;
constexpr int32_t kHoldEnd = 168;
constexpr int32_t kCardTicks = 296;
constexpr float kPulseRate = 0.07f;

// Floor division: a reading taken before the card's start gives a level
// below zero rather than rounding toward it.
int32_t floor_div(int32_t a, int32_t b) {
  int32_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

void set_grey_ramp(int32_t level) {
  wait_retrace();
  port_write(kDacWriteIndexPort, 0);
  for (int32_t i = 0; i < 32; ++i) {
    uint8_t g = static_cast<uint8_t>((i * level * 8) >> 8);
    for (int c = 0; c < 3; ++c) port_write(kDacDataPort, g);
  }
}

void draw_card(const CardBitmap& card) {
  for (int row = 0; row < card.height; ++row) {
    const uint8_t* src = card.pixels + row * card.width;
    uint8_t* dst = screen + row_offsets[card.y + row] + card.x;
    for (int col = 0; col < card.width; ++col) dst[col] = src[col];
  }
}

int32_t title_fade_in_level(int32_t t, int32_t start) {
  // A reading can only run one tick past the fade's end, giving 64; a card
  // entered late (the demo thread held up) would give levels whose greys no
  // longer fit the DAC, so the level stops at 64.
  int32_t level = floor_div(t - start, 2);
  return level > 64 ? 64 : level;
}

int32_t title_fade_out_level(int32_t t, int32_t start) {
  if (t > start + kCardTicks) return 0;
  return floor_div(start + kCardTicks - t, 2);
}

int32_t end_card_pulse_level(int32_t t) {
  // The sine in extended precision, the rate as the 32-bit float 0.07.
  long double phase = static_cast<long double>(kPulseRate) * static_cast<long double>(t);
  return static_cast<int32_t>(std::lrint(15.0L * std::sin(phase) + 15.0L + 33.0L));
}

int32_t end_card_fade_level(int32_t t) {
  if (t > kEndCardFadeLastTick) return 0;
  return floor_div(kEndCardFadeLastTick - t, 4);
}

void title_cards() {
  static const CardBitmap* const cards[3] = {&title_card_1, &title_card_2, &title_card_3};
  clear_screen();
  set_grey_ramp(0);
  draw_card(title_card_1);
  for (int k = 0; k < 3; ++k) {
    const int32_t start = kCardStarts[k];
    if (k > 0) {
      // The ramp is at or near black here, so the swap is not seen.
      clear_screen();
      draw_card(*cards[k]);
    }
    do {
      set_grey_ramp(title_fade_in_level(ticks, start));
      check_escape();
    } while (ticks < start + kFadeTicks);
    do {
      wait_retrace();
      check_escape();
    } while (ticks < start + kHoldEnd);
    do {
      set_grey_ramp(title_fade_out_level(ticks, start));
      check_escape();
    } while (ticks < start + kCardTicks);
  }
}

void end_card() {
  clear_screen();
  set_grey_ramp(0);
  draw_card(end_card_image);
  ticks.store(0);
  do {
    set_grey_ramp(end_card_pulse_level(ticks));
    check_escape();
  } while (ticks <= kEndCardPulseLastTick);
  ticks.store(0);
  do {
    int32_t level = end_card_fade_level(ticks);
    set_music_volume(static_cast<uint8_t>(level));
    set_grey_ramp(level);
    check_escape();
  } while (ticks <= kEndCardFadeLastTick);
}
