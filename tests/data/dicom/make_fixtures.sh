#!/bin/sh
# Regenerates the DICOM fixtures from the dumps in src/ with dcmtk 3.6.7 (run by hand, never at
# test time). Run from this folder. UIDs made by img2dcm differ on every run.
set -e
dump2dcm +ti src/preamble_8bit.dump preamble_8bit.dicom
tail -c +129 preamble_8bit.dicom > dicm_at_0.dicom
dump2dcm -F +ti src/range_16bit.dump range_16bit.dicom
dump2dcm -F +ti src/width511_8bit.dump width511_8bit.dicom
dump2dcm -F +ti src/uniform_16bit.dump uniform_16bit.dicom
# src/grey16x8.jpg: convert -size 16x8 gradient:black-white -colorspace Gray -depth 8 grey16x8.jpg
img2dcm src/grey16x8.jpg img2dcm_jpeg.dicom
dcmdjpeg +ti img2dcm_jpeg.dicom img2dcm_implicit.dicom

# Explicit VR little endian: the same data sets converted by dcmtk, a data set with the long-length
# value representations (OB, OW, UN, UT), and img2dcm's picture decompressed to explicit VR.
dcmconv +te preamble_8bit.dicom explicit_8bit.dicom
dcmconv +te range_16bit.dicom explicit_16bit.dicom
dump2dcm +ti src/long_vrs.dump long_vrs_implicit.dicom
dump2dcm +te src/long_vrs.dump long_vrs_explicit.dicom
dcmdjpeg +te img2dcm_jpeg.dicom img2dcm_explicit.dicom
# The same data set deflated, big endian and RLE-compressed; a transfer syntax that is refused by
# name (MPEG2, given to the explicit file by src/retag_syntax.py).
dcmconv +td preamble_8bit.dicom deflated.dicom
dcmconv +tb preamble_8bit.dicom big_endian.dicom
dcmcrle preamble_8bit.dicom rle.dicom
python3 src/retag_syntax.py explicit_8bit.dicom must_fail/mpeg2_syntax.dicom 1.2.840.10008.1.2.4.100

# Cut short: inside the pixel data (3 samples and 1 byte left), and between two elements before it.
head -c 109 range_16bit.dicom > truncated_pixels.dicom
head -c 444 preamble_8bit.dicom > truncated_before_pixels.dicom

dump2dcm -F +ti src/bits_allocated_12.dump must_fail/bits_allocated_12.dicom
dump2dcm -F +ti src/group0018_start.dump must_fail/group0018_start.dicom
dump2dcm -F +ti -e src/undefined_length.dump undefined_length.dicom
head -c 416 preamble_8bit.dicom > must_fail/value_past_end.dicom
head -c 430 preamble_8bit.dicom > must_fail/length_unreadable.dicom
printf 'This is not a picture\n' > must_fail/not_dicom.dicom

# The independent view of every readable fixture: tags, lengths and values as dcmtk sees them,
# and the raw pixel data dcmtk extracts.
for f in preamble_8bit range_16bit width511_8bit uniform_16bit img2dcm_implicit explicit_8bit explicit_16bit \
         long_vrs_implicit long_vrs_explicit img2dcm_explicit; do
  dcmdump +L $f.dicom > expected/$f.dcmdump.txt
done
rm -rf /tmp/vistrel_dcmraw && mkdir /tmp/vistrel_dcmraw
dcmdump -q +W /tmp/vistrel_dcmraw img2dcm_implicit.dicom > /dev/null
mv /tmp/vistrel_dcmraw/*.raw expected/img2dcm_implicit.pixels.raw
