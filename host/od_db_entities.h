// The entity classes the module converts, and their sub-entities: 3D face, 2D solid, polyface mesh
// with its vertices and face records, polygon mesh with its vertices. All positions are world
// coordinates.
#pragma once

#include "host/od_db_object.h"
#include "host/od_ge.h"

// "AcDbFace": a 3D face.
class ODHOST_API OdDbFace : public OdDbEntity {
  ODRX_DECLARE_MEMBERS(OdDbFace);

  // Corner index 0..3 (corner 3 equals corner 2 for a triangle); another index throws
  // OdError(eInvalidIndex).
  virtual void getVertexAt(int index, OdGePoint3d& point) const = 0;
  // Edge index 0..3; another index throws OdError(eInvalidIndex).
  virtual bool isEdgeVisibleAt(int index) const = 0;
};
using OdDbFacePtr = OdSmartPtr<OdDbFace>;

// "AcDbSolid": a 2D solid, stored in its own coordinate system (OCS of its extrusion direction).
class ODHOST_API OdDbSolid : public OdDbEntity {
  ODRX_DECLARE_MEMBERS(OdDbSolid);

  // Corner index 0..3, in stored order (the outline runs 0, 1, 3, 2), in WORLD coordinates: the
  // stored OCS corner taken through the arbitrary-axis frame of normal(). Another index throws
  // OdError(eInvalidIndex).
  virtual void getPointAt(int index, OdGePoint3d& point) const = 0;
  virtual double thickness() const = 0;
  // The extrusion direction as stored (not normalised).
  virtual OdGeVector3d normal() const = 0;
};
using OdDbSolidPtr = OdSmartPtr<OdDbSolid>;

// "AcDbPolyFaceMesh": vertices and face records in one stored sequence.
class ODHOST_API OdDbPolyFaceMesh : public OdDbEntity {
  ODRX_DECLARE_MEMBERS(OdDbPolyFaceMesh);

  // The number of entries that are vertices (16-bit, as the host counts).
  virtual OdInt16 numVertices() const = 0;
  // The number of entries that are face records.
  virtual OdInt16 numFaces() const = 0;
  // Every entry in stored order: vertices open as OdDbPolyFaceMeshVertex, face records as
  // OdDbFaceRecord. Never null.
  virtual OdDbObjectIteratorPtr vertexIterator() const = 0;
};
using OdDbPolyFaceMeshPtr = OdSmartPtr<OdDbPolyFaceMesh>;

// "AcDbPolyFaceMeshVertex".
class ODHOST_API OdDbPolyFaceMeshVertex : public OdDbEntity {
  ODRX_DECLARE_MEMBERS(OdDbPolyFaceMeshVertex);

  virtual OdGePoint3d position() const = 0;
};
using OdDbPolyFaceMeshVertexPtr = OdSmartPtr<OdDbPolyFaceMeshVertex>;

// "AcDbFaceRecord": up to four 1-based vertex references; a negative one marks an invisible edge,
// 0 an absent corner.
class ODHOST_API OdDbFaceRecord : public OdDbEntity {
  ODRX_DECLARE_MEMBERS(OdDbFaceRecord);

  // Reference index 0..3, as stored; another index throws OdError(eInvalidIndex).
  virtual OdInt16 getVertexAt(int faceIndex) const = 0;
};
using OdDbFaceRecordPtr = OdSmartPtr<OdDbFaceRecord>;

// "AcDbPolygonMesh": an M by N grid of vertices, as stored.
class ODHOST_API OdDbPolygonMesh : public OdDbEntity {
  ODRX_DECLARE_MEMBERS(OdDbPolygonMesh);

  // M and N as the drawing gives them (16-bit, not checked against the vertex count).
  virtual OdInt16 mSize() const = 0;
  virtual OdInt16 nSize() const = 0;
  virtual bool isMClosed() const = 0;
  virtual bool isNClosed() const = 0;
  // Every stored vertex in stored order, however many there are; each opens as
  // OdDbPolygonMeshVertex. Never null.
  virtual OdDbObjectIteratorPtr vertexIterator() const = 0;
};
using OdDbPolygonMeshPtr = OdSmartPtr<OdDbPolygonMesh>;

// "AcDbPolygonMeshVertex".
class ODHOST_API OdDbPolygonMeshVertex : public OdDbEntity {
  ODRX_DECLARE_MEMBERS(OdDbPolygonMeshVertex);

  virtual OdGePoint3d position() const = 0;
};
using OdDbPolygonMeshVertexPtr = OdSmartPtr<OdDbPolygonMeshVertex>;
