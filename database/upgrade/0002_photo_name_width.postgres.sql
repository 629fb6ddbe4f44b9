-- Photo file names are the record number (up to 10 characters) and the picture's extension
-- (".jpeg" at most): 15 characters.
alter table qavo_jbxx alter column zhaop type varchar(15);
