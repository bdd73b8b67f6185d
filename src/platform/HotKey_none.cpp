#include "platform/HotKey.h"

namespace {
class NullBackend final : public HotKey::Backend {
public:
    bool available() const override { return false; }
    HotKey::Result grab(QKeyCombination) override { return HotKey::Result::Unavailable; }
    void release() override {}
};
}  // namespace

std::unique_ptr<HotKey::Backend> makeNullHotKeyBackend() {
    return std::make_unique<NullBackend>();
}
