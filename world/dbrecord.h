// One database record open for the length of a scope and released when it
// goes; a missing record reads as zero vectors, zero numbers and no strings.
#pragma once

class bkDBCollection;
struct hmVector3;

class DBRecord {
 public:
  DBRecord(const char* cls, const char* name);
  ~DBRecord();
  DBRecord(const DBRecord&) = delete;
  DBRecord& operator=(const DBRecord&) = delete;
  hmVector3 Vector(const char* name) const;
  int Int(const char* name) const;
  const char* ArrayString(const char* name, int i) const;

 private:
  bkDBCollection* mRecord;
};
