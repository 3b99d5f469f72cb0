#include "launcher/imp_idispatch.h"

CImpIDispatch::CImpIDispatch() {
  m_object.names.push_back({u"xxyyzz", 3, kDispidWibble});
  m_object.properties.push_back({kDispidWibble, u"Wibble"});
}

HRESULT CImpIDispatch::GetIDsOfNames(const std::vector<std::u16string>& names, unsigned /*lcid*/,
                                     std::vector<int>* dispids) const {
  // The locale does not change how these few ASCII letters compare.
  HRESULT result = S_OK;
  dispids->clear();
  for (const std::u16string& name : names) {
    const int dispid = gui::ExternalDispidOfName(m_object, name);
    dispids->push_back(dispid);
    if (dispid == gui::DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
  }
  return result;
}

HRESULT CImpIDispatch::Invoke(int dispid, unsigned flags, std::optional<std::u16string>* pVarResult) const {
  if (dispid == kDispidWibble && (flags & DISPATCH_PROPERTYGET) && pVarResult) {
    for (const gui::WebExternalObject::Property& property : m_object.properties) {
      if (property.dispid == dispid) *pVarResult = property.value;
    }
  }
  return S_OK;
}
