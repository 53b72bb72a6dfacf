// OdError and its family: codes, their descriptions, the failed-cast error and OdEdCancel.
#include "host/od_error.h"

#include "host/od_rx_object.h"

// Pairs each result code with readable text and builds the exceptions that carry both. The
// constructor taking only a code looks its text up here, the other two keep the caller's text, and
// the failed-cast error composes its own from two class names. A code without a case falls out of
// the switch to "unknown error", so it still yields a usable message.
OdString odResultDescription(OdResult code) {
  switch (code) {
    case eOk:
      return OdString(u"no error");
    case eNotImplementedYet:
      return OdString(u"operation not implemented");
    case eNotApplicable:
      return OdString(u"operation not applicable");
    case eInvalidInput:
      return OdString(u"invalid input");
    case eInvalidIndex:
      return OdString(u"index out of range");
    case eOutOfMemory:
      return OdString(u"out of memory");
    case eKeyNotFound:
      return OdString(u"key not found");
    case eDuplicateKey:
      return OdString(u"duplicate key");
    case eNullObjectId:
      return OdString(u"object id is null");
    case eNullObjectPointer:
      return OdString(u"object pointer is null");
    case eWasErased:
      return OdString(u"object was erased");
    case ePermanentlyErased:
      return OdString(u"object was permanently erased");
    case eNotOpenForWrite:
      return OdString(u"object is not open for write");
    case eInvalidOpenState:
      return OdString(u"object cannot be opened in that state");
    case eNotThatKindOfClass:
      return OdString(u"object is not of the wanted class");
    case eNoDatabase:
      return OdString(u"no drawing is open");
    case eFileNotFound:
      return OdString(u"file not found");
    case eExtendedError:
      return OdString(u"error");
  }
  return OdString(u"unknown error");
}

OdError::OdError(OdResult code) : m_code(code), m_description(odResultDescription(code)) {}
OdError::OdError(OdResult code, const OdString& description)
    : m_code(code), m_description(description) {}
// An error given only as text still gets a code, eExtendedError, so handlers can branch on the
// code in every case.
OdError::OdError(const OdString& description)
    : m_code(eExtendedError), m_description(description) {}
OdError::~OdError() = default;

// Either class may be null, as when x() is asked for a null protocol class; the message then says
// so instead of dereferencing it.
static OdString classNameOrUnknown(const OdRxClass* cls) {
  return cls ? cls->name() : OdString(u"(unknown class)");
}

// The text is built from the parameters because the base is constructed before m_actual and
// m_wanted. An AcDbLine cast to AcDbFace reads "object of class AcDbLine is not an instance of
// AcDbFace".
OdError_NotThatKindOfClass::OdError_NotThatKindOfClass(const OdRxClass* actualClass,
                                                       const OdRxClass* wantedClass)
    : OdError(eNotThatKindOfClass, OdString(u"object of class ") + classNameOrUnknown(actualClass) +
                                       OdString(u" is not an instance of ") +
                                       classNameOrUnknown(wantedClass)),
      m_actual(actualClass),
      m_wanted(wantedClass) {}
OdError_NotThatKindOfClass::~OdError_NotThatKindOfClass() = default;

OdEdCancel::~OdEdCancel() = default;
