#!/bin/sh
# Makes the PNG fixtures and their expected pictures (see README.md). Run once by hand in this folder.
set -eu
IM=/usr/bin/convert   # ImageMagick 6.9.11
plain='-define png:exclude-chunks=gAMA,sRGB,cHRM,bKGD,tEXt,zTXt,tIME,date'

# 16-bit samples without gAMA or sRGB chunk.
$IM -size 3x2 xc:'rgb(100,50,200)' -depth 16 $plain png48:flat16.png
$IM -size 4x16 gradient:'rgb(10,20,30)-rgb(240,200,100)' -depth 16 $plain png48:rgb16.png
$IM -size 4x16 gradient:'gray(3)-gray(250)' -depth 16 -define png:color-type=0 -define png:bit-depth=16 $plain grey16.png
$IM -size 3x2 xc:'gray(100)' -depth 16 -define png:color-type=0 -define png:bit-depth=16 $plain grey16_flat.png
# The same with ImageMagick's own gAMA (1/2.2) and cHRM chunks.
$IM -size 4x16 gradient:'rgb(10,20,30)-rgb(240,200,100)' -depth 16 -define png:exclude-chunks=bKGD,tEXt,zTXt,tIME,date png48:rgb16_gama.png
# 8-bit grey stated as linear light (gAMA 1.0).
$IM -size 4x16 gradient:black-white -depth 8 -define png:color-type=0 -define png:bit-depth=8 -set gamma 1.0 \
  -define png:exclude-chunks=sRGB,cHRM,bKGD,tEXt,zTXt,tIME,date grey8_linear.png
# Interlaced (Adam7): 16-bit grey black to white, and 16-bit RGBA.
$IM -size 64x64 gradient:black-white -depth 16 -interlace PNG -define png:color-type=0 -define png:bit-depth=16 $plain grey16_adam7.png
$IM -size 8x8 gradient:red-blue \( -size 8x8 gradient:white-black \) -alpha off -compose CopyOpacity -composite \
  -depth 16 -interlace PNG $plain png64:rgba16_adam7.png
# Alpha: 8-bit RGBA from the pixel list rgba8.txt, grey with alpha.
$IM txt:rgba8.txt $plain png32:rgba8.png
$IM -size 4x4 gradient:'graya(20%,1)-graya(90%,0.25)' -define png:color-type=4 -define png:bit-depth=8 $plain greya8.png
# tRNS chunks (palette, RGB colour key, 16-bit grey key).
python3 craft_trns.py

# Expected: netpbm's colours (alpha left out) and alpha, 16-bit samples scaled to 8 bits with rounding
# (pamdepth; ImageMagick's -depth 8 truncates), and ImageMagick's picture flattened on white and on black.
for f in *.png; do
  x=${f%.png}
  pngtopam "$f" | pamdepth 255 > "expected/$x.pnm"
  if [ "$($IM "$f" -format '%A' info:)" != "False" ]; then
    pngtopam -alpha "$f" | pamdepth 255 > "expected/$x.alpha.pgm"
    $IM "$f" -background white -flatten -alpha off -depth 8 "expected/$x.white.ppm"
    $IM "$f" -background black -flatten -alpha off -depth 8 "expected/$x.black.ppm"
  fi
done
# pngtopam leaves out the colour key of an 8-bit RGB file's tRNS chunk; ImageMagick applies it.
$IM trns_rgb.png -alpha extract -depth 8 expected/trns_rgb.alpha.pgm
# gAMA 1.0: netpbm's decoder corrected to a display of gamma 2.2.
pngtopam -gamma 2.2 grey8_linear.png > expected/grey8_linear.gamma.pgm
