#!/bin/sh
# Regenerates the transfer-syntax and pixel-meaning fixtures with dcmtk 3.6.7 and GDCM 3.0.21 (run by
# hand from this folder, never at test time). The pixel data are self-made by src/make_raw.py.
set -e
python3 src/make_raw.py
for f in ct_signed mono12 mono1 grey8 multiframe rgb_planar0 rgb_planar1 palette; do
  dump2dcm +te src/$f.dump $f.dcm
done

# One file per transfer syntax, mostly from the signed CT-like file.
dcmconv +ti ct_signed.dcm ct_implicit.dcm
dcmconv +tb ct_signed.dcm ct_big_endian.dcm
dcmconv +td ct_signed.dcm ct_deflated.dcm
dcmcrle ct_signed.dcm ct_rle.dcm
dcmcjpeg +el +sv 3 ct_signed.dcm ct_jpeg_lossless_sv3.dcm
dcmcjpeg +e1 ct_signed.dcm ct_jpeg_lossless_sv1.dcm
dcmcjpeg +e1 +fs 1 ct_signed.dcm ct_jpeg_lossless_fragments.dcm
dcmcjpls +el ct_signed.dcm ct_jpegls_lossless.dcm
dcmcjpls +en mono12.dcm mono12_jpegls_near.dcm
gdcmconv --j2k ct_signed.dcm ct_j2k_lossless.dcm
dcmcjpeg +ee mono12.dcm mono12_jpeg_extended.dcm
gdcmconv --j2k --lossy -q 40 mono12.dcm mono12_j2k_lossy.dcm
dcmcjpeg +eb grey8.dcm grey8_jpeg_baseline.dcm
# Colour: RLE, baseline JPEG (YBR_FULL_422), the same decompressed without colour conversion
# (YBR_FULL, uncompressed), JPEG-LS and JPEG 2000.
dcmcrle rgb_planar0.dcm rgb_rle.dcm
dcmcjpeg +eb rgb_planar0.dcm rgb_jpeg_baseline_ybr422.dcm
dcmdjpeg +cn rgb_jpeg_baseline_ybr422.dcm ybr_full.dcm
dcmcjpls +el rgb_planar0.dcm rgb_jpegls.dcm
gdcmconv --j2k rgb_planar0.dcm rgb_j2k.dcm
# Multi-frame: native and JPEG-LS (one fragment per frame).
dcmcjpls +el multiframe.dcm multiframe_jpegls.dcm

# The judges' pictures (expected/): dcm2pnm with the file's first window (+Wi 1) where it has one,
# the min-max window (+Wm) for grey files without one, plain dcm2pnm for colour. Compressed files
# are first decompressed by dcmtk (dcmdrle, dcmdjpeg, dcmdjpls) or, for JPEG 2000, which dcmtk
# does not read, by gdcmconv --raw.
mkdir -p expected
rm -rf /tmp/vistrel_raw && mkdir /tmp/vistrel_raw
judge() {  # judge FILE OUT DCM2PNM-OPTIONS...
  f=$1; out=$2; shift 2
  case $f in
    *j2k*) gdcmconv --raw $f.dcm /tmp/vistrel_raw/$f.dcm ;;
    *rle*) dcmdrle $f.dcm /tmp/vistrel_raw/$f.dcm ;;
    *jpegls*) dcmdjpls $f.dcm /tmp/vistrel_raw/$f.dcm ;;
    *jpeg*) dcmdjpeg $f.dcm /tmp/vistrel_raw/$f.dcm ;;
    *) cp $f.dcm /tmp/vistrel_raw/$f.dcm ;;
  esac
  dcm2pnm "$@" /tmp/vistrel_raw/$f.dcm $out
}
for f in ct_signed ct_implicit ct_big_endian ct_deflated ct_rle ct_jpeg_lossless_sv3 ct_jpeg_lossless_sv1 \
         ct_jpeg_lossless_fragments ct_jpegls_lossless ct_j2k_lossless; do
  judge $f expected/$f.pgm +Wi 1
done
for f in mono12 mono1 grey8 mono12_jpeg_extended mono12_jpegls_near mono12_j2k_lossy grey8_jpeg_baseline; do
  judge $f expected/$f.pgm +Wm
done
for f in rgb_planar0 rgb_planar1 palette rgb_rle rgb_jpeg_baseline_ybr422 ybr_full rgb_jpegls rgb_j2k; do
  judge $f expected/$f.ppm
done
# Every frame: expected/multiframe.0.pgm to .3.pgm.
judge multiframe expected/multiframe +Fa +Wm

# Damaged files (must_fail/): cut inside a fragment, a fragment length past the end, fragments
# without their JPEG data, and frame counts larger than the data (native and compressed).
head -c 3000 ct_jpeg_lossless_fragments.dcm > must_fail/fragment_cut.dcm
python3 src/damage.py ct_jpeg_lossless_sv1.dcm must_fail/fragment_length.dcm long-fragment
python3 src/damage.py ct_jpeg_lossless_sv1.dcm must_fail/fragment_zeroed.dcm zero-fragment
cp multiframe.dcm must_fail/frames_native.dcm
dcmodify -nb -m "(0028,0008)=9" must_fail/frames_native.dcm
cp multiframe_jpegls.dcm must_fail/frames_compressed.dcm
dcmodify -nb -m "(0028,0008)=9" must_fail/frames_compressed.dcm
# Header values GDCM cannot represent (it would stop the program): refused before it reads the file.
cp ct_jpeg_lossless_sv1.dcm must_fail/samples_per_pixel_2.dcm
dcmodify -nb -m "(0028,0002)=2" must_fail/samples_per_pixel_2.dcm
cp ct_jpeg_lossless_sv1.dcm must_fail/high_bit_20.dcm
dcmodify -nb -m "(0028,0102)=20" must_fail/high_bit_20.dcm
# A JPEG frame whose start-of-frame declares 30000 rows (the DICOM header says 64).
python3 -c "d=bytearray(open('ct_jpeg_lossless_sv1.dcm','rb').read()); i=d.find(b'\xff\xc3'); d[i+5:i+7]=(30000).to_bytes(2,'big'); open('must_fail/jpeg_frame_size.dcm','wb').write(d)"
# must_fail/j2k_decoder_memory.dcm is not made here: fuzz_dicom made it from ct_j2k_lossless.dcm (its
# codestream keeps the right size but makes OpenJPEG take over a gigabyte).
