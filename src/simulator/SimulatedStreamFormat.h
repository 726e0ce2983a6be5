#pragma once

// The pixel format a simulated camera streams in. Real cameras send YUYV 4:2:2 and Motion-JPEG;
// a model that declares one of them makes its picture take the same decoding and conversion
// path as a real camera's frames. RGB frames go to the preview as they are.
enum class SimulatedStreamFormat {
    Rgb,
    Yuyv,
    Mjpeg,
};
