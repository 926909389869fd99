/* Vistrel test data: writes small DNG files through libtiff (never built with the program).
 *
 *   make_dng scene W H out.ppm                    the test scene as 8-bit sRGB, for cjpeg
 *   make_dng dng W H ORIENTATION out.dng [PREVIEW] a DNG of the same scene, W x H sensor
 *
 * The DNG: IFD0 holds the preview (PREVIEW.jpg as one JPEG strip, PREVIEW.ppm as plain RGB,
 * none without PREVIEW) with the Orientation tag; its SubIFD holds the sensor data: 16-bit
 * samples under an RGGB Bayer pattern, black 256, white 16383, a camera with sRGB primaries
 * (ColorMatrix1 is XYZ to linear sRGB) and a camera neutral that tints the raw greenish-blue.
 */
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tiffio.h>

static const float kNeutral[3] = {0.5f, 1.0f, 0.75f}; /* AsShotNeutral */

/* The scene in linear light, 0..1: a grey ramp across, colour bands down. */
static void scene(int x, int y, int w, int h, float rgb[3]) {
  const float t = (x + 0.5f) / w;
  const int band = (int)(4.0f * (y + 0.5f) / h);
  static const float tint[4][3] = {{1, 1, 1}, {1, 0.2f, 0.1f}, {0.15f, 0.9f, 0.2f}, {0.2f, 0.3f, 1}};
  for (int c = 0; c < 3; ++c) rgb[c] = 0.05f + 0.9f * t * tint[band][c];
}

static unsigned char srgb8(float v) {
  v = v <= 0.0031308f ? 12.92f * v : 1.055f * powf(v, 1 / 2.4f) - 0.055f;
  return (unsigned char)nearbyintf(fminf(fmaxf(v, 0), 1) * 255);
}

static int write_scene(int w, int h, const char* path) {
  FILE* f = fopen(path, "wb");
  if (!f) return 1;
  fprintf(f, "P6\n%d %d\n255\n", w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float rgb[3];
      scene(x, y, w, h, rgb);
      for (int c = 0; c < 3; ++c) fputc(srgb8(rgb[c]), f);
    }
  return fclose(f) != 0;
}

static unsigned char* read_file(const char* path, long* size) {
  FILE* f = fopen(path, "rb");
  if (!f) return NULL;
  fseek(f, 0, SEEK_END);
  *size = ftell(f);
  fseek(f, 0, SEEK_SET);
  unsigned char* data = malloc((size_t)*size);
  if (fread(data, 1, (size_t)*size, f) != (size_t)*size) *size = 0;
  fclose(f);
  return data;
}

/* The width and height of a binary PPM, and where its samples start. */
static unsigned char* ppm_pixels(unsigned char* data, int* w, int* h) {
  int n = 0, maxval = 0;
  if (sscanf((char*)data, "P6 %d %d %d%n", w, h, &maxval, &n) != 3) return NULL;
  return data + n + 1;
}

static int jpeg_size(const unsigned char* d, long size, int* w, int* h) {
  for (long i = 2; i + 9 < size;) {
    if (d[i] != 0xFF) return 0;
    const int marker = d[i + 1], len = d[i + 2] << 8 | d[i + 3];
    if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
      *h = d[i + 5] << 8 | d[i + 6];
      *w = d[i + 7] << 8 | d[i + 8];
      return 1;
    }
    i += 2 + len;
  }
  return 0;
}

static int write_dng(int w, int h, int orientation, const char* path, const char* preview) {
  TIFF* tif = TIFFOpen(path, "w");
  if (!tif) return 1;
  static const uint8_t dng_version[4] = {1, 4, 0, 0};
  static const float color_matrix[9] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f, 0.0415f, 0.0557f, -0.2040f, 1.0570f};
  uint64_t sub_offset = 0;

  /* IFD0: the preview, or a 1 x 1 black stand-in (DNG readers expect IFD0 to be a picture). */
  long psize = 0;
  unsigned char* pdata = preview ? read_file(preview, &psize) : NULL;
  const int is_jpeg = preview && strstr(preview, ".jpg") != NULL;
  int pw = 1, ph = 1;
  unsigned char black[3] = {0, 0, 0};
  unsigned char* rgb = black;
  if (pdata && is_jpeg && !jpeg_size(pdata, psize, &pw, &ph)) return 2;
  if (pdata && !is_jpeg && !(rgb = ppm_pixels(pdata, &pw, &ph))) return 2;
  TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, pw);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, ph);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, ph);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, orientation);
  TIFFSetField(tif, TIFFTAG_MAKE, "Vistrel");
  TIFFSetField(tif, TIFFTAG_MODEL, "Test DNG");
  TIFFSetField(tif, TIFFTAG_DNGVERSION, dng_version);
  TIFFSetField(tif, TIFFTAG_DNGBACKWARDVERSION, dng_version);
  TIFFSetField(tif, TIFFTAG_UNIQUECAMERAMODEL, "Vistrel Test DNG");
  TIFFSetField(tif, TIFFTAG_COLORMATRIX1, 9, color_matrix);
  TIFFSetField(tif, TIFFTAG_CALIBRATIONILLUMINANT1, 21); /* D65 */
  TIFFSetField(tif, TIFFTAG_ASSHOTNEUTRAL, 3, kNeutral);
  TIFFSetField(tif, TIFFTAG_SUBIFD, 1, &sub_offset);
  if (is_jpeg) {
    /* The JPEG file goes in whole as the one strip; libtiff's own JPEG coder is not involved. */
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFWriteRawStrip(tif, 0, pdata, psize);
  } else {
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFWriteRawStrip(tif, 0, rgb, (tmsize_t)pw * ph * 3);
  }
  if (!TIFFWriteDirectory(tif)) return 3;

  /* The SubIFD: the sensor. */
  static const uint16_t repeat[2] = {2, 2};
  static const uint8_t rggb[4] = {0, 1, 1, 2};
  static const uint8_t plane_colors[3] = {0, 1, 2};
  const float black_level = 256;
  const uint32_t white_level = 16383;
  TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, 32803); /* colour filter array */
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
  TIFFSetField(tif, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
  TIFFSetField(tif, TIFFTAG_CFAPATTERN, 4, rggb);
  TIFFSetField(tif, TIFFTAG_CFAPLANECOLOR, 3, plane_colors);
  TIFFSetField(tif, TIFFTAG_CFALAYOUT, 1);
  TIFFSetField(tif, TIFFTAG_BLACKLEVEL, 1, &black_level);
  TIFFSetField(tif, TIFFTAG_WHITELEVEL, 1, &white_level);
  uint16_t* row = malloc(sizeof(uint16_t) * (size_t)w);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float s[3];
      scene(x, y, w, h, s);
      const int c = rggb[(y & 1) * 2 + (x & 1)];
      row[x] = (uint16_t)nearbyintf(black_level + s[c] * kNeutral[c] * (white_level - black_level));
    }
    if (TIFFWriteScanline(tif, row, (uint32_t)y, 0) < 0) return 4;
  }
  free(row);
  if (!TIFFWriteDirectory(tif)) return 5;
  TIFFClose(tif);
  free(pdata);
  return 0;
}

int main(int argc, char** argv) {
  if (argc >= 5 && !strcmp(argv[1], "scene")) return write_scene(atoi(argv[2]), atoi(argv[3]), argv[4]);
  if (argc >= 6 && !strcmp(argv[1], "dng"))
    return write_dng(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), argv[5], argc > 6 ? argv[6] : NULL);
  fprintf(stderr, "usage: make_dng scene W H out.ppm | make_dng dng W H ORIENTATION out.dng [preview.jpg|.ppm]\n");
  return 64;
}
