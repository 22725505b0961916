#pragma once

// The remote-control pages' icons, drawn as strokes on the 24×24 grid and
// tinted at paint time.

#include "kit/icons.h"

namespace hvt::remote {

enum class RemoteIcon {
    monitor,
    hd,
    fullscreen,
    fullscreenExit,
    keyboard,
    keyboardHide,
    stop,
    upload,
    download,
    paste,
    restart,
    history,
    zoomIn,
    zoomOut,
    fit,
    enter,
    backspace,
    windowKey,
    wake,
    lockOpen,
    circle,
    square,
    bell,
    screenShare,
    speaker,
    camera,
    folderOpen,
    refresh,
    sas,
};

Glyph glyph(RemoteIcon icon);

} // namespace hvt::remote
