#include "platform/HotKey.h"

namespace {
class NullBackend final : public HotKey::Backend {
public:
    bool grab() override { return false; }
    void release() override {}
};
}  // namespace

std::unique_ptr<HotKey::Backend> makeNullHotKeyBackend() {
    return std::make_unique<NullBackend>();
}
