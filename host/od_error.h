// Host failures: the OdResult codes, the OdError exception family with its descriptions, and
// OdEdCancel, which a prompt throws when the user cancels.
#pragma once

#include "host/od_string.h"
#include "host/od_types.h"

class OdRxClass;

enum OdResult {
  eOk = 0,
  eNotImplementedYet,
  eNotApplicable,
  eInvalidInput,
  eInvalidIndex,
  eOutOfMemory,
  eKeyNotFound,
  eDuplicateKey,
  eNullObjectId,
  eNullObjectPointer,
  eWasErased,
  ePermanentlyErased,
  eNotOpenForWrite,
  eInvalidOpenState,
  eNotThatKindOfClass,
  eNoDatabase,
  eFileNotFound,
  eExtendedError,  // the description says it all
};

// The fixed English text of a code, e.g. "index out of range" for eInvalidIndex.
ODHOST_API OdString odResultDescription(OdResult code);

// What the host throws when an operation fails. Copyable; catch by reference.
class ODHOST_API OdError {
 public:
  // Description: odResultDescription(code).
  explicit OdError(OdResult code);
  OdError(OdResult code, const OdString& description);
  // An error whose code is eExtendedError.
  explicit OdError(const OdString& description);
  virtual ~OdError();
  OdError(const OdError&) = default;
  OdError& operator=(const OdError&) = default;

  OdResult code() const { return m_code; }
  // Clear English naming what failed, lower-case start, no trailing period, e.g.
  // "object of class AcDbLine is not an instance of AcDbFace".
  OdString description() const { return m_description; }

 private:
  OdResult m_code;
  OdString m_description;
};

// A checked cast found the object to be of another class. Description:
// "object of class <actual> is not an instance of <wanted>".
class ODHOST_API OdError_NotThatKindOfClass : public OdError {
 public:
  OdError_NotThatKindOfClass(const OdRxClass* actualClass, const OdRxClass* wantedClass);
  ~OdError_NotThatKindOfClass() override;
  OdError_NotThatKindOfClass(const OdError_NotThatKindOfClass&) = default;
  OdError_NotThatKindOfClass& operator=(const OdError_NotThatKindOfClass&) = default;

  // Class descriptors live as long as the process; either may be null when unknown.
  const OdRxClass* actualClass() const { return m_actual; }
  const OdRxClass* wantedClass() const { return m_wanted; }

 private:
  const OdRxClass* m_actual;
  const OdRxClass* m_wanted;
};

// Thrown by the user IO when the user cancels a prompt or a selection, and by opening an object
// once the user asked to stop the running command (Ctrl-C). Not an OdError: a module that catches
// OdError lets it pass, and the shell prints "*Cancel*".
class ODHOST_API OdEdCancel {
 public:
  OdEdCancel() = default;
  virtual ~OdEdCancel();
  OdEdCancel(const OdEdCancel&) = default;
  OdEdCancel& operator=(const OdEdCancel&) = default;
};
