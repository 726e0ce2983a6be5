#pragma once

// Why a camera's picture is not coming, as far as the preview can tell the user. On Linux one
// program at a time may stream from a capture node (the driver answers EBUSY to the next), while
// every program may still change its controls.
enum class VideoInputStatus {
    Ok,               // streaming, or ready to
    Busy,             // another program streams from the camera
    NoPermission,     // the node cannot be opened for reading and writing by this user
    NotCaptureDevice, // the node streams no video capture
    Gone,             // the node has disappeared (unplugged)
    Failed,           // anything else the camera or the pipeline refused
};
