echo expected later
