#include "wipqueue.h"

#include <stdexcept>

#include "listenaddress.h"

namespace {

constexpr unsigned kWaitMs = 10000;
const ZQSTRING kMarker("<drain marker>");

}  // namespace

WipQueue::WipQueue() {
    // On every interface: the tests tell clients of one queue apart by the
    // loopback address (127.0.0.x) that a message is sent to.
    const ZQSTRING before(listenAddressText());
    (void)setListenAddress("*");
    const ZQRC created = queue_.Create(0, 100);
    (void)setListenAddress(before);
    if (created != 0) throw std::runtime_error("the client's queue cannot listen");
}

WipQueue::~WipQueue() { close(); }

ZQClient WipQueue::client() const { return ZQClient(static_cast<int>(port()), "localhost", "127.0.0.1"); }

std::vector<ZQWipMessage> WipQueue::drain() {
    ZQWipMessage marker;
    marker.SetBVName(kMarker);
    if (marker.SetRouting(ZQCharUnicode, 0, 0, "127.0.0.1", port(), 0) != 0 || marker.Send() != 0)
        throw std::runtime_error("the marker cannot be sent");
    std::vector<ZQWipMessage> arrived;
    for (ZQWipMessage m; queue_.Receive(m, kWaitMs) == 0 && m.GetBVName() != kMarker; m = ZQWipMessage())
        arrived.push_back(m);
    return arrived;
}

void WipQueue::close() {
    if (open_) (void)queue_.Destroy(1);
    open_ = false;
}
