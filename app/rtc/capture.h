#pragma once

// What the sessions ask of the computer's camera and microphone: a call's
// (the camera facing the parent, at the call's size), and the parent's voice
// alone for push-to-talk and the camera's talk-back.

#include "media/rtc_engine.h"

namespace hvt::rtc {

inline media::MediaConstraints callCapture(bool video, int width, int height, int frameRate)
{
    media::MediaConstraints c;
    c.echoCancellation = true;
    c.noiseSuppression = true;
    c.video = video;
    c.facingUser = true;
    c.width = width;
    c.height = height;
    c.frameRate = frameRate;
    return c;
}

inline media::MediaConstraints voiceCapture()
{
    media::MediaConstraints c;
    c.echoCancellation = true;
    c.noiseSuppression = true;
    c.autoGainControl = true;
    c.video = false;
    return c;
}

} // namespace hvt::rtc
