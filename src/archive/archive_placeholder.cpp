// Vistrel - picture viewer and organiser.
// Keeps the archive library non-empty until its containers land.
namespace vistrel {}
