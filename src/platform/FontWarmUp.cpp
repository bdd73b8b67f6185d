#include "platform/FontWarmUp.h"

#include <system_error>

#ifdef ZEVRIN_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

FontWarmUp::FontWarmUp() {
#ifdef ZEVRIN_HAVE_FONTCONFIG
    // A thread that cannot be started leaves the work to Qt, as without this class.
    try {
        m_thread = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
    }
#endif
}
