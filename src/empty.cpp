// Placeholder translation unit for a folder whose classes are not written yet.
