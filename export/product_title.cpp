// The host edition read from "_VERNUM" and the product title built from it.
#include "export/product_title.h"

#include "host/sds.h"
#include "platform/mfc/afx.h"

#include <algorithm>
#include <iterator>

char16_t ProductTitle[256] = {};

namespace {

// Indexed by the host edition.
const char16_t* const kHostNames[] = {u"Bricscad ????", u"Bricscad 8", u"Bricscad 9",
                                      u"Bricscad 10"};

// The host's version text, or empty when the variable cannot be read.
CString ReadVersionText() {
  CString text;
  sds_resbuf* buffer = sds_newrb(RTSTR);
  if (buffer == nullptr) return text;
  if (sds_getvar(u"_VERNUM", buffer) == RTNORM && buffer->restype == RTSTR &&
      buffer->resval.rstring != nullptr) {
    text = buffer->resval.rstring;
  }
  sds_relrb(buffer);
  return text;
}

}  // namespace

int GetHostEdition() {
  switch (_wtoi(ReadVersionText())) {
    case 8:
      return 1;
    case 9:
      return 2;
    case 10:
      return 3;
    default:
      return 0;
  }
}

void BuildProductTitle() {
  CString title;
  title.Format(u"%s %s version %d.%d", u"Vantril for", kHostNames[GetHostEdition()], 1, 0);
  // The inputs are fixed texts and one-digit numbers: the title always fits.
  const int length = std::min<int>(title.GetLength(), std::size(ProductTitle) - 1);
  std::copy_n(title.GetString(), length, ProductTitle);
  ProductTitle[length] = u'\0';
}
