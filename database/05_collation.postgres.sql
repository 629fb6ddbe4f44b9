-- Case-insensitive equality for record numbers and operator codes (ICU, level 2 strength),
-- named by the {{ci}} word of the schema scripts on PostgreSQL.
create collation if not exists ci (provider = icu, locale = 'und-u-ks-level2', deterministic = false);
