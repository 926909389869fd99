// Vistrel - picture viewer and organiser.
// The viewer's use of the confined decoder process: switching it on or off by the setting
// "Main/SandboxDecoders", and the messages it leads to, shown without stopping the viewer (no
// modal box: a slide show keeps running).
#pragma once

#include <QString>

class QWidget;

namespace vistrel {

// The setting's key in the "Main" section and its default.
inline constexpr const char* kSandboxDecodersKey = "SandboxDecoders";
inline constexpr bool kSandboxDecodersDefault = true;

// Makes the program-wide decoder (an existing one is kept) or drops it. Returns false with the
// reason in `why` when it is wanted but the decoder program cannot be found.
bool UseDecoderProcess(bool on, QString* why = nullptr);

// After a load: when the decoder has said it could not install its system-call filter (no
// seccomp on this kernel), says so once in this window and goes back to decoding in the viewer.
// Without namespaces alone the filter still shuts the decoder in, and it goes on decoding.
void CheckDecoderConfinement(QWidget* window);

// Shows `text` ("The picture could not be decoded safely: ...") in the window's one notice box,
// which stays open beside the window and is reused.
void ShowDecoderNotice(QWidget* window, const QString& text);

// The notice box's object name, for tests.
inline constexpr const char* kDecoderNoticeName = "dlgDecoderNotice";

}  // namespace vistrel
