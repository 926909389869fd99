// Vistrel - picture viewer and organiser.
#pragma once

// How a decoder stopped by SIGSEGV is reported: by signal 11, except that AddressSanitizer catches
// the signal in the decoder, reports it and aborts (ASAN_OPTIONS=abort_on_error=1), so there the
// decoder is stopped by signal 6.
#if defined(__SANITIZE_ADDRESS__)
#define VISTREL_SEGV_NOTICE "The picture could not be decoded safely: the decoder was stopped by signal 6"
#else
#define VISTREL_SEGV_NOTICE "The picture could not be decoded safely: the decoder was stopped by signal 11"
#endif
