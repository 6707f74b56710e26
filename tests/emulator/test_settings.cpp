// Settings flows: written below.
