/* Writes loops.jxl through libjxl's encoder: a lossless 8 x 8 animation of three flat frames
   (red, green, blue) shown 100, 250 and 50 ms, played twice (num_loops 2), which cjxl 0.7 cannot
   set. Build and run: cc make_loops.c -ljxl -o make_loops && ./make_loops loops.jxl */
#include <jxl/encode.h>
#include <stdio.h>
#include <string.h>

/* Encodes three flat 8 x 8 frames into one JPEG XL animation in memory, then writes it to the path
   given as the only argument. Order matters: basic info and colour encoding come first, then the
   lossless frame settings, then a frame header before each frame's pixels; output is pulled once
   the input is closed. Wrong usage exits with 2, a failed check with 1. */
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  JxlEncoder* enc = JxlEncoderCreate(NULL);
  JxlBasicInfo info;
  JxlEncoderInitBasicInfo(&info);
  info.xsize = info.ysize = 8;
  info.bits_per_sample = 8;
  info.num_color_channels = 3;
  info.uses_original_profile = JXL_TRUE;
  info.have_animation = JXL_TRUE;
  /* 1000 / 1 ticks per second makes a tick one millisecond, so a duration of 250 means 250 ms. */
  info.animation.tps_numerator = 1000;
  info.animation.tps_denominator = 1;
  info.animation.num_loops = 2;
  JxlColorEncoding srgb;
  JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
  if (JxlEncoderSetBasicInfo(enc, &info) != JXL_ENC_SUCCESS || JxlEncoderSetColorEncoding(enc, &srgb) != JXL_ENC_SUCCESS) return 1;
  JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc, NULL);
  JxlEncoderSetFrameLossless(settings, JXL_TRUE);
  const JxlPixelFormat format = {3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  const unsigned durations[3] = {100, 250, 50};
  for (int f = 0; f < 3; ++f) {
    unsigned char pixels[8 * 8 * 3];
    for (int i = 0; i < 64; ++i) {
      pixels[3 * i] = f == 0 ? 200 : 10;
      pixels[3 * i + 1] = f == 1 ? 180 : 20;
      pixels[3 * i + 2] = f == 2 ? 160 : 30;
    }
    JxlFrameHeader header;
    JxlEncoderInitFrameHeader(&header);
    header.duration = durations[f];
    if (JxlEncoderSetFrameHeader(settings, &header) != JXL_ENC_SUCCESS ||
        JxlEncoderAddImageFrame(settings, &format, pixels, sizeof pixels) != JXL_ENC_SUCCESS)
      return 1;
  }
  JxlEncoderCloseInput(enc);
  unsigned char out[65536];
  unsigned char* next = out;
  size_t avail = sizeof out;
  /* Success means the whole stream fitted: one that needs more than the 65536 bytes gives
     JXL_ENC_NEED_MORE_OUTPUT, and the program exits without a file. */
  if (JxlEncoderProcessOutput(enc, &next, &avail) != JXL_ENC_SUCCESS) return 1;
  FILE* file = fopen(argv[1], "wb");
  if (!file || fwrite(out, 1, (size_t)(next - out), file) != (size_t)(next - out) || fclose(file) != 0) return 1;
  JxlEncoderDestroy(enc);
  return 0;
}
