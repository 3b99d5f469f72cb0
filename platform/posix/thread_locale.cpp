#include "platform/thread_locale.h"

#include <locale.h>

namespace plat {

ThreadLocaleScope::ThreadLocaleScope(Kind kind) {
  const locale_t made = kind == Kind::kClassic ? newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))
                                               : newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (made == static_cast<locale_t>(nullptr)) return;
  own_ = made;
  previous_ = uselocale(made);
}

ThreadLocaleScope::~ThreadLocaleScope() {
  if (own_ == nullptr) return;
  uselocale(static_cast<locale_t>(previous_));
  freelocale(static_cast<locale_t>(own_));
}

}  // namespace plat
