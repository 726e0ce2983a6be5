#pragma once

#include "UVC/UVCConstants.h"
#include "platform/usb/UsbInterface.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

// A video-control interface object that records every request it is handed and answers from a
// script: scripted GETs answer their bytes, everything else stalls; SET_CUR is accepted unless
// refused. Counts opens, closes and its own release.
class FakeUsbInterface : public UsbInterface {
public:
    struct Record {
        uint8_t bmRequestType = 0;
        uint8_t bRequest = 0;
        uint16_t wValue = 0;
        uint16_t wIndex = 0;
        uint16_t wLength = 0;
        std::vector<uint8_t> data; // sent by the host (SET_CUR) or answered (GET)
        UsbError result = UsbError::Ok;
    };

    explicit FakeUsbInterface(int* releases = nullptr) : m_releases(releases) {}
    ~FakeUsbInterface() override;

    // GET answers for a selector, as wire bytes; on any unit unless one is given.
    void answer(UVCRequestCodes request, uint8_t selector, std::vector<uint8_t> bytes, int unit = kAnyUnit);
    // A GET or SET_CUR of this selector fails with this error.
    void refuse(UVCRequestCodes request, uint8_t selector, UsbError error = UsbError::Stall, int unit = kAnyUnit);
    void clearScript();

    // A capable integer control: GET_INFO 03 and the range, each as `length` little-endian bytes.
    void integerControl(uint8_t selector, int length, int64_t minimum, int64_t maximum, int64_t resolution,
                        int64_t defaultValue, int64_t current, int unit = kAnyUnit);

    static constexpr int kAnyUnit = -1;

    UsbError open() override;
    UsbError close() override;
    UsbError controlRequest(UsbDevRequest& request) override;
    bool requiresOpenAroundRequest() const override { return openAroundRequest; }

    bool openAroundRequest = false;
    UsbError openResult = UsbError::Ok;
    UsbError closeResult = UsbError::Ok;

    std::vector<Record> log;
    // "open", "request", "close" in the order they happened.
    std::vector<std::string> calls;
    int openCount = 0;
    int closeCount = 0;
    bool isOpen = false;

private:
    using Key = std::tuple<uint8_t, uint8_t, int>; // bRequest, selector, unit
    std::map<Key, std::vector<uint8_t>> m_answers;
    std::map<Key, UsbError> m_refusals;
    int* m_releases;
};

// The `length` little-endian bytes of value.
std::vector<uint8_t> littleEndian(int64_t value, int length);
