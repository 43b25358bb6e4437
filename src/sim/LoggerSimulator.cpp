// The logger simulator; filled by its own work.
